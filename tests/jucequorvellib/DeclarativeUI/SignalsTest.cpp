#include "jucequorvellib/src/DeclarativeUI/Signals.h"

#include "basictools/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quorvel;

class RegistrationTest : public testing::Test
{
protected:
    test::LogCapture mLog;
};

TEST_F(RegistrationTest, SecondSignalOfANameWarnsAndTheFirstStays)
{
    boost::signals2::signal<void(int)> first;
    boost::signals2::signal<void(int)> second;
    Signals signals;
    signals.RegisterSignal<void(int)>("ValueChanged", SignatureKind::kInt, &first);
    signals.RegisterSignal<void(int)>("ValueChanged", SignatureKind::kInt, &second);

    int received = 0;
    signals.GetSignal<void(int)>("ValueChanged")->connect([&](int value) { received = value; });
    first(7);
    EXPECT_EQ(received, 7);
    second(9);
    EXPECT_EQ(received, 7);
    const auto warnings = mLog.Matching("[RegisterSignal] signal is registered for the second time : ValueChanged");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].ends_with("ValueChanged") || warnings[0].find("ValueChanged\n") != std::string::npos);
}

TEST_F(RegistrationTest, SecondSlotOfANameWarnsAndTheFirstRuns)
{
    Slots slots;
    std::string called;
    slots.RegisterSlot<void()>("Open", SignatureKind::kVoid, [&] { called = "first"; });
    slots.RegisterSlot<void()>("Open", SignatureKind::kVoid, [&] { called = "second"; });
    (*slots.GetSlot<void()>("Open"))();
    EXPECT_EQ(called, "first");
    EXPECT_EQ(mLog.Matching("[RegisterSlot] slot is registered for the second time : Open").size(), 1u);
}

TEST_F(RegistrationTest, NamesAreComparedExactly)
{
    Slots slots;
    slots.RegisterSlot<void(const std::string&)>("SetText", SignatureKind::kString, [](const std::string&) {});
    slots.RegisterSlot<void(const std::string&)>("settext", SignatureKind::kString, [](const std::string&) {});
    EXPECT_EQ(slots.Size(), 2u);
    EXPECT_TRUE(mLog.Matching("second time").empty());
}

TEST_F(RegistrationTest, EntriesKeepTheirKindAndSignature)
{
    boost::signals2::signal<void(double)> level;
    boost::signals2::signal<void()> clicked;
    boost::signals2::signal<void(const std::string&)> text;
    Signals signals;
    signals.RegisterSignal<void(double)>("Level", SignatureKind::kDouble, &level);
    signals.RegisterSignal<void()>("Clicked", SignatureKind::kVoid, &clicked);
    signals.RegisterSignal<void(const std::string&)>("Text", SignatureKind::kString, &text);
    EXPECT_EQ(signals.Find("Level")->kind, SignatureKind::kDouble);
    EXPECT_EQ(signals.Find("Text")->kind, SignatureKind::kString);
    EXPECT_EQ(signals.GetSignal<void()>("Clicked"), &clicked);
    // Asked with another signature, the entry does not answer.
    EXPECT_EQ(signals.GetSignal<void(int)>("Level"), nullptr);
    EXPECT_EQ(signals.GetSignal<void()>("Missing"), nullptr);
}

} // namespace
