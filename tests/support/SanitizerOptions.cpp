// The sanitizers' settings for every test, built into the sanitized test executables so a test run by
// hand behaves as under ctest (and as ctest's listing of the cases, which runs each executable too).
// ASAN_OPTIONS and UBSAN_OPTIONS in the environment still override them.

#include <cstdlib>

namespace {

// The first fault ends the test with its report, so a case cannot pass over it.
// Leaks are not checked: Qt keeps its plugins, fonts and per-thread data until exit on purpose, and those
// reports would bury any of ours. The suppressions are for reads inside system libraries (see the file).
constexpr char AsanOptions[]
    = "halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=1:"
      "strict_string_checks=1:suppressions=\"" TQ_SOURCE_DIR "/tests/support/asan-suppressions.txt\"";
constexpr char UbsanOptions[] = "halt_on_error=1:print_stacktrace=1";

// The sanitized processes a test starts (the program itself, this test binary again on an X display) are
// told the same through their environment; the system's programs (servers, Xvfb, openbox) ignore it.
const bool childrenTold = [] {
    setenv("ASAN_OPTIONS", AsanOptions, 0);
    setenv("UBSAN_OPTIONS", UbsanOptions, 0);
    return true;
}();

} // namespace

extern "C" const char *__asan_default_options()
{
    return AsanOptions;
}

extern "C" const char *__ubsan_default_options()
{
    return UbsanOptions;
}
