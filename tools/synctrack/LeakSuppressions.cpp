// Sanitizer builds only: fontconfig, pango and cairo keep their font caches
// until the process ends by design; releasing them by hand races with pango's
// own font loading, so leak checks skip what those libraries hold instead.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libcairo.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n";
}

// The count of suppressed leaks would otherwise end every run on standard error.
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}
