// Loads the desktop's setup dialog from a module next to the program, so the
// player itself depends on no toolkit and runs headless for captures.
#include "SetupDialog.h"

#include "PlayerLog.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace kelvane
{

namespace
{

std::string ProgramDirectory()
{
    char path[4096];
    const ssize_t size = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (size <= 0)
        return ".";
    std::string program(path, static_cast<size_t>(size));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

} // namespace

SetupResult ShowSetupDialog(VideoSettings &settings)
{
    // Beside the program in a run directory; under the library directory
    // when installed.
    std::string module = ProgramDirectory() + "/kelvane_setup_gtk.so";
#ifdef KELVANE_INSTALLED_MODULE_DIR
    if (access(module.c_str(), F_OK) != 0)
        module = ProgramDirectory() + "/" KELVANE_INSTALLED_MODULE_DIR "/kelvane_setup_gtk.so";
#endif
    void *library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        Log(morv::Severity::Error) << "cannot load the setup dialog: " << dlerror();
        return SetupResult::Unavailable;
    }
    const auto entry = reinterpret_cast<SetupDialogEntry>(dlsym(library, KELVANE_SETUP_DIALOG_SYMBOL));
    if (entry == nullptr)
    {
        Log(morv::Severity::Error) << "\"" << module << "\" has no " << KELVANE_SETUP_DIALOG_SYMBOL;
        return SetupResult::Unavailable;
    }
    // The toolkit stays loaded: unloading it after use is not supported.
    const int result = entry(&settings);
    if (result > 0)
        return SetupResult::Run;
    if (result == 0)
        return SetupResult::Cancel;
    Log(morv::Severity::Error) << "no display for the setup dialog (use --width and --height, or --capture)";
    return SetupResult::Unavailable;
}

} // namespace kelvane
