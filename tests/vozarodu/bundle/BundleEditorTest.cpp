// Harlowe's editor in JUCE's VST 3 host on a real display (an Xvfb of the test's own when none is
// given): it opens at the GUI description's size, paints, closes and opens again, and while it is
// open the host's UI thread serves the plug-in's message loop.
#include "support/ThreadNames.h"
#include "support/X11TestWindow.h"
#include "tools/render/pluginhost/PluginHost.h"

#include <gtest/gtest.h>

namespace {

using Quorvel::tools::PluginHost;

// The plug-in's own message thread while no host loop serves it ("Quorvel Messages", as the
// kernel keeps 15 bytes of a thread name).
constexpr const char* kPrivateThread = "Quorvel Message";

class BundleEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Quorvel::test::EnsureTestDisplay())
            GTEST_SKIP() << "no X11 display and no Xvfb";
        // Interns the window-manager atoms a bare Xvfb lacks.
        mAtoms = std::make_unique<Quorvel::test::X11TestWindow>(1, 1);
    }

    std::unique_ptr<Quorvel::test::X11TestWindow> mAtoms;
};

TEST_F(BundleEditor, OpensShowsClosesAndReopens)
{
    PluginHost host(HARLOWE_BUNDLE_DIR, 44100.0, 512);
    EXPECT_EQ(Quorvel::test::WaitForThreadsNamed(kPrivateThread, 1), 1u);
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE(host.OpenEditor());
        PluginHost::PumpMessages(round == 0 ? 2000 : 500);
        EXPECT_EQ(host.EditorWidth(), 1200) << "round " << round;
        EXPECT_EQ(host.EditorHeight(), 760) << "round " << round;
        // The host's UI thread pumps the plug-in now.
        EXPECT_EQ(Quorvel::test::ThreadsNamed(kPrivateThread), 0u);
        ASSERT_NE(host.EditorWindowId(), 0u);
        EXPECT_GE(Quorvel::test::CountWindowColours(host.EditorWindowId(), 1200, 760), 8);

        if (round == 0)
        {
            // A host edit while the editor is open is applied on the host's UI thread at once.
            const std::string name = host.ParameterNames().front();
            ASSERT_TRUE(host.SetParameter(name, 0.25f));
            EXPECT_NEAR(host.GetParameter(name), 0.25f, 1e-6f);
        }
        host.CloseEditor();
        PluginHost::PumpMessages(100);
        // After the last close the plug-in's own thread serves again.
        EXPECT_EQ(Quorvel::test::WaitForThreadsNamed(kPrivateThread, 1), 1u);
    }
}

} // namespace
