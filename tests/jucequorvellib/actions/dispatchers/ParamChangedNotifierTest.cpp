#include "jucequorvellib/src/actions/ParamChangedNotifier.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <string>

namespace juce {
// The Linux message loop's single step; the plug-in's host runs the loop, a test runs it by hand.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Quorvel::JuceQuorvelLib::test {
namespace {

class ParamChangedNotifierTest : public testing::Test
{
protected:
    ParamChangedNotifierTest()
    {
        mContext.AddParam(11, "Drive", 0.5F);
        mContext.AddParam(12, "Tone", 0.5F);
    }

    std::unique_ptr<ParamChangedNotifier> Build(const std::string& attributes)
    {
        mDocument = ParseFixture("<param_changed_notifier title=\"Changes\" " + attributes + ">"
                                 "<multiple_params title=\"t\" param=\"Tone\"/>"
                                 "</param_changed_notifier>");
        auto notifier = ParamChangedNotifier::Create(mDocument->Root(), "Changes", mContext);
        notifier->FindSignal<void()>("oneParamChanged")->connect([this] { ++mNotices; });
        return notifier;
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    int mNotices = 0;
};

TEST_F(ParamChangedNotifierTest, ABurstOfChangesGivesOneNotice)
{
    const auto notifier = Build("param=\"Drive\" timer-interval=\"250\"");
    EXPECT_EQ(notifier->GetInterval(), 250);
    EXPECT_EQ(mNotices, 0);

    notifier->GetParameterController(11).SetValueFromGui(true, 0.1F);
    EXPECT_EQ(mNotices, 1);
    EXPECT_TRUE(notifier->IsNoticePending());
    notifier->GetParameterController(12).SetValueFromGui(true, 0.2F);
    notifier->GetParameterController(11).SetValueFromGui(true, 0.3F);
    EXPECT_EQ(mNotices, 1);

    notifier->EndQuietInterval();
    notifier->GetParameterController(12).SetValueFromGui(true, 0.4F);
    EXPECT_EQ(mNotices, 2);
}

TEST_F(ParamChangedNotifierTest, TheQuietIntervalEndsOnItsTimer)
{
    const auto notifier = Build("param=\"Drive\" timer-interval=\"5\"");
    notifier->OnParamChanged(11);
    ASSERT_TRUE(notifier->IsNoticePending());
    // Generous: the interval is 5 ms, the loop gives up only after two seconds.
    for (int i = 0; i < 200 && notifier->IsNoticePending(); ++i) {
        juce::Thread::sleep(10);
        juce::dispatchNextMessageOnSystemQueue(true);
    }
    EXPECT_FALSE(notifier->IsNoticePending());
    notifier->OnParamChanged(11);
    EXPECT_EQ(mNotices, 2);
}

TEST_F(ParamChangedNotifierTest, TheIntervalDefaultsTo1500Milliseconds)
{
    EXPECT_EQ(Build("param=\"Drive\"")->GetInterval(), 1500);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
