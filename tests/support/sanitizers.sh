# Sourced by the test scripts that run the player or the tools: LeakSanitizer
# off (the engine's cache keeps what it loaded until the process ends by
# design, GTK and the GL driver keep process-wide state); memory errors and
# undefined behaviour are still checked.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
