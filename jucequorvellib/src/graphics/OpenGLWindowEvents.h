#pragma once

// The window system's side of attaching an OpenGL context on Linux (X11).
//
// JUCE reads X events only when the X connection's socket becomes readable. Any round trip on
// that connection (the render thread's GLX calls while a context starts, JUCE's own queries after
// mapping a window) pulls the events already sent into Xlib's queue, where they wait until the
// socket next wakes: on an idle editor that can be seconds later, and the exposures of the freshly
// mapped windows then draw a frame nobody asked for. Waking the loop right after the attach lets
// them be handled while the editor starts.

namespace Quorvel::JuceQuorvelLib {

// Sends a harmless client message to the X11 window `window` (the editor's top-level window, so
// it reaches the connection that created it, JUCE's), which wakes that connection's event loop to
// dispatch everything queued. False when no display can be reached or `window` is 0.
bool WakeWindowEventLoop(unsigned long window);

} // namespace Quorvel::JuceQuorvelLib
