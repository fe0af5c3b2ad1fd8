#pragma once

// A real X11 window for the editor tests, standing for a host's window. The X11 headers stay in
// X11TestWindow.cpp: their macros (KeyPress, None, Bool...) clash with JUCE's names.
#include <memory>

namespace Quorvel::test {

// Makes sure a display is there: the one in $DISPLAY, else an Xvfb of our own started for the
// rest of the process ($DISPLAY is set to it). False when neither works.
bool EnsureTestDisplay();

// Distinct colours on screen in the top-left `width` x `height` of any window (every third
// pixel), up to `limit`; 0 when the window cannot be read.
int CountWindowColours(unsigned long window, int width, int height, int limit = 16);

class X11TestWindow
{
public:
    // A mapped top-level window of that size on the test display (with the window-manager atoms
    // interned, which a bare Xvfb lacks and JUCE expects).
    X11TestWindow(int width, int height);
    ~X11TestWindow();
    X11TestWindow(const X11TestWindow&) = delete;
    X11TestWindow& operator=(const X11TestWindow&) = delete;

    unsigned long GetId() const;
    int CountChildren() const;
    // Distinct colours on screen in that area of the window (every third pixel), up to `limit`.
    int CountColours(int x, int y, int width, int height, int limit = 16) const;
    // The size of the window's first child (the embedded editor); false without one.
    bool GetChildSize(int& width, int& height) const;

private:
    struct State;
    std::unique_ptr<State> mState;
};

} // namespace Quorvel::test
