# Sourced by the test scripts that run the player or the tools: LeakSanitizer
# stays on, allowing only the engine cache's objects, which live until the
# process ends by design (lsan.supp).
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0:suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan.supp"
