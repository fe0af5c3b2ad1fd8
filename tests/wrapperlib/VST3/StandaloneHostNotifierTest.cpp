// The stand-alone host notifier holds the latest message of each kind until a host listens.
#include "wrapperlib/src/VST3/StandaloneHostNotifier.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {
namespace {

struct Delivery
{
    std::int32_t mKind;
    std::vector<std::uint8_t> mBytes; // what the payload pointed at, by the kind's form
    bool mNull;
};

class RecordingHost : public IStandaloneHostListener
{
public:
    int Notify(std::int32_t kind, const void* payload) override
    {
        Delivery d{kind, {}, payload == nullptr};
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        std::size_t length = 0;
        if (payload != nullptr)
            switch (kind)
            {
            case 1: case 2: case 5: case 6: length = std::strlen(static_cast<const char*>(payload)) + 1; break;
            case 4: case 12: case 14: length = 1; break;
            case 8: length = 2; break;
            case 9: case 10: case 17: case 18: length = 4; break;
            default: break;
            }
        if (bytes != nullptr)
            d.mBytes.assign(bytes, bytes + length);
        if (kind == 16 && payload != nullptr)
        {
            const auto* list = static_cast<const StandaloneHostNotifier::ListPayload<std::int32_t>*>(payload);
            d.mBytes.assign(reinterpret_cast<const std::uint8_t*>(list->mFirst),
                            reinterpret_cast<const std::uint8_t*>(list->mFirst + list->mCount));
        }
        mDeliveries.push_back(d);
        return 0;
    }
    std::vector<Delivery> mDeliveries;
};

TEST(StandaloneHostNotifier, HeldMessagesReplayTheLatestOfEachKindOnce)
{
    StandaloneHostNotifier notifier;
    RecordingHost host;
    notifier.NotifyHostKind9(1.0f);
    notifier.NotifyHostKind9(2.0f);
    notifier.NotifyHostKind9(3.0f);
    notifier.NotifyHostText("port A"); // dropped: only a listening host can open a port
    notifier.NotifyHostText("");
    notifier.NotifyHostKind5("abc");
    notifier.NotifyHostKind3(&host, 7); // lost
    notifier.NotifyHostKind11(&host);   // lost
    notifier.NotifyHostKind16({4, 5});
    const std::int32_t rate = 44100;
    notifier.NotifyOrStore(17, &rate, sizeof(rate));

    notifier.SetHostListener(&host);
    ASSERT_EQ(host.mDeliveries.size(), 4u);
    std::map<std::int32_t, Delivery> byKind;
    for (const auto& d : host.mDeliveries)
        byKind[d.mKind] = d;
    float nine = 0.0f;
    ASSERT_EQ(byKind[9].mBytes.size(), 4u);
    std::memcpy(&nine, byKind[9].mBytes.data(), 4);
    EXPECT_EQ(nine, 3.0f);
    EXPECT_TRUE(byKind[1].mNull);
    EXPECT_EQ(byKind[5].mBytes, (std::vector<std::uint8_t>{'a', 'b', 'c', 0}));
    std::int32_t seventeen = 0;
    std::memcpy(&seventeen, byKind[17].mBytes.data(), 4);
    EXPECT_EQ(seventeen, 44100);
    // The value list waits for the connection routine.
    EXPECT_EQ(notifier.GetPendingValueList(), (std::vector<std::int32_t>{4, 5}));

    notifier.SetHostListener(&host);
    EXPECT_EQ(host.mDeliveries.size(), 4u);
}

TEST(StandaloneHostNotifier, AListeningHostReceivesEveryMessageAtOnce)
{
    StandaloneHostNotifier notifier;
    RecordingHost host;
    notifier.SetHostListener(&host);
    notifier.NotifyHostText("port A");
    notifier.NotifyHostKind8(true, false);
    notifier.NotifyHostKind0();
    notifier.NotifyHostKind16({9});
    ASSERT_EQ(host.mDeliveries.size(), 4u);
    EXPECT_EQ(host.mDeliveries[0].mBytes.size(), 7u);
    EXPECT_EQ(host.mDeliveries[1].mBytes, (std::vector<std::uint8_t>{1, 0}));
    EXPECT_TRUE(host.mDeliveries[2].mNull);
    EXPECT_EQ(host.mDeliveries[3].mBytes.size(), 4u);
    EXPECT_EQ(notifier.GetPendingMessageCount(), 0u);

    notifier.ClearHostListener();
    notifier.NotifyHostKind4(true);
    EXPECT_EQ(host.mDeliveries.size(), 4u);
    EXPECT_EQ(notifier.GetPendingMessageCount(), 1u);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
