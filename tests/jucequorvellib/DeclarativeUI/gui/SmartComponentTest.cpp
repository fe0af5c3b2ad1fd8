#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Quorvel::JuceQuorvelLib {
namespace {

struct RecordingListener : ISmartComponentListener
{
    explicit RecordingListener(std::string name = "recorder") : ISmartComponentListener(std::move(name)) {}
    void onSmartComponentDestroyed(SmartComponent* c) override { destroyed.push_back(c); }
    std::vector<SmartComponent*> destroyed;
};

TEST(SmartComponentLifecycle, StartsWithTheDocumentedDefaults)
{
    SmartComponent c("panel");
    EXPECT_EQ(c.getName(), "panel");
    EXPECT_EQ(c.GetTitle(), "panel");
    EXPECT_FALSE(c.IsRepaintingOnMouseActivity());
    EXPECT_EQ(c.mDisabledColour.getARGB(), 0xd4555555u);
    EXPECT_EQ(c.GetResizeMode(), 1);
    EXPECT_EQ(c.mTooltipDelayMs, 350);
    EXPECT_EQ(c.GetPopupPosition().first, SmartComponent::kUnsetPopupPosition);
    EXPECT_EQ(c.GetHoverDrawable().GetParent(), static_cast<ADrawable*>(&c));
    EXPECT_EQ(c.GetDisabledDrawable().GetParent(), static_cast<ADrawable*>(&c));
    EXPECT_FLOAT_EQ(c.GetScale(), 1.f);
}

TEST(SmartComponentLifecycle, EitherSideOfAListenerLinkCanGoFirst)
{
    auto listener = std::make_unique<RecordingListener>();
    {
        SmartComponent c("panel");
        c.AddListener(listener.get());
        c.AddListener(listener.get());
        EXPECT_EQ(c.GetListeners().size(), 1u);
        EXPECT_EQ(listener->GetListenedComponents().count(&c), 1u);
    }
    EXPECT_EQ(listener->destroyed.size(), 1u);
    EXPECT_TRUE(listener->GetListenedComponents().empty());

    SmartComponent c("panel");
    {
        RecordingListener shortLived;
        c.AddListener(&shortLived);
    }
    EXPECT_TRUE(c.GetListeners().empty());
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib
