// Built into every test program (see harlowe_add_test_program). Without $DISPLAY, JUCE connects
// to ":0" as soon as anything reaches its default display, where an Xvfb of a test running
// alongside may come and go (a broken connection ends the process). A name that names no display
// keeps such programs headless. A display that is set is left alone, and the programs that need
// one still start an Xvfb of their own (EnsureTestDisplay: ":-1" cannot be opened).
#include <cstdlib>

namespace {

const bool kHeadlessDefault = [] {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        ::setenv("DISPLAY", ":-1", 1);
    return true;
}();

} // namespace
