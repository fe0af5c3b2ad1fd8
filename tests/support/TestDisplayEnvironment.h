#pragma once

// The display of the test programs whose tests open windows or OpenGL contexts. Register it
// before JUCE's GUI runtime: JUCE reads $DISPLAY and looks its window-manager atoms up once, when
// it first starts.
#include "support/X11TestWindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace Quorvel::test {

class TestDisplayEnvironment : public testing::Environment
{
public:
    // The one in $DISPLAY, else an Xvfb of the program's own; with neither, the tests that need
    // a display skip themselves. A window of ours interns the window-manager atoms that a bare
    // Xvfb lacks, and holds them until the tests end.
    void SetUp() override
    {
        if (EnsureTestDisplay())
            mAtoms = std::make_unique<X11TestWindow>(1, 1);
    }
    void TearDown() override { mAtoms.reset(); }

private:
    std::unique_ptr<X11TestWindow> mAtoms;
};

} // namespace Quorvel::test
