// Without $DISPLAY, JUCE would connect to ":0" for the headless tests of this program, where an
// Xvfb of a test running alongside may come and go (a broken connection ends the process). A name
// that names no display keeps them headless; the X11 tests still start a display of their own.
#include <cstdlib>

namespace {

const bool kHeadlessDefault = [] {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        ::setenv("DISPLAY", ":-1", 1);
    return true;
}();

} // namespace
