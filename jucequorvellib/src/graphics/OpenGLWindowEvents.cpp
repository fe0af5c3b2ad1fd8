#include "jucequorvellib/src/graphics/OpenGLWindowEvents.h"

// After every other header: the X11 macros (None, Bool, KeyPress...) clash with JUCE's names.
#include <X11/Xlib.h>

namespace Quorvel::JuceQuorvelLib {

namespace {

// The message type of the wake; JUCE ignores client messages of types it does not know.
constexpr const char* kWakeAtomName = "_HARLOWE_EVENT_LOOP_WAKE";

} // namespace

bool WakeWindowEventLoop(unsigned long window)
{
    if (window == 0)
        return false;
    // A connection of our own: JUCE's is not reachable from outside it, and an event sent with
    // no mask goes to the window's creator whichever connection sends it.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, kWakeAtomName, False);
    event.xclient.format = 32;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XCloseDisplay(display);
    return sent != 0;
}

} // namespace Quorvel::JuceQuorvelLib
