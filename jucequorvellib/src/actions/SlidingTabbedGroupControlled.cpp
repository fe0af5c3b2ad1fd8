#include "jucequorvellib/src/actions/SlidingTabbedGroupControlled.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/widgets/BlurableComponent.h"
#include "jucequorvellib/src/widgets/ButtonBase.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

void ClearBlur(SmartComponent* page)
{
    if (auto* blurable = dynamic_cast<BlurableComponent*>(page))
        blurable->ClearMotionBlur();
}

} // namespace

std::unique_ptr<SlidingTabbedGroupControlled> SlidingTabbedGroupControlled::Create(const void* node,
                                                                                 const std::string& title,
                                                                                 DeclarativeUI::BuildContext& context,
                                                                                 IActionLookup&)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    auto group = std::make_unique<SlidingTabbedGroupControlled>(title, context.mGenerator,
                                                                ReadBoundParameter(element, title, context));
    group->SetAttributes(element, title, context);
    return group;
}

SlidingTabbedGroupControlled::~SlidingTabbedGroupControlled()
{
    stopTimer();
}

void SlidingTabbedGroupControlled::SetAttributes(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::BuildContext& context)
{
    TabbedGroupControlled::SetAttributes(node, title, context);
    const XmlNode* style = DeclarativeUI::UIBuilderUtils::GetStyleOf(context, node);
    const auto evaluate = [&](const char* name, auto&& apply) {
        if (const auto* attribute = XMLUtils::FindAttribute(name, node, style))
            apply(ArithmeticExpression(XMLUtils::ValueOf(attribute)).Evaluate(context.mDoubleConstants));
    };
    evaluate("circular-order", [this](double v) { mCircularOrder = v != 0.0; });
    evaluate("horizontal-sliding", [this](double v) { mHorizontalSliding = v != 0.0; });
    evaluate("time-ms", [this](double v) {
        mTimeMs = static_cast<int>(v);
        mSteps = static_cast<int>(static_cast<float>(mTimeMs) / static_cast<float>(mFramePeriodMs));
    });
    if (const auto* easing = XMLUtils::FindAttribute("easing", node, style))
        mEasing = Easing::FromName(XMLUtils::ValueOf(easing));
}

void SlidingTabbedGroupControlled::onAllGUILoaded()
{
    SwitchVisible(TabOfParameter());
    mInitialized = true;
    for (const TabEntry& entry : mTabs)
        if (entry.pages.size() > 1)
            throw CException("SlidingTabbedGroupControlled can only deal with 1 component per controller. Name:" + mName,
                             "onAllGUILoaded", __LINE__);
}

SmartComponent* SlidingTabbedGroupControlled::FirstPage(int tab) const
{
    if (!IsValidTab(tab))
        return nullptr;
    const auto& pages = mTabs[static_cast<std::size_t>(tab)].pages;
    return pages.empty() ? nullptr : pages.front();
}

void SlidingTabbedGroupControlled::SelectTab(int, bool)
{
    Slide();
}

void SlidingTabbedGroupControlled::UpdateFromParameter()
{
    Slide();
}

void SlidingTabbedGroupControlled::OnParamChanged(std::uint32_t)
{
    Slide();
}

void SlidingTabbedGroupControlled::Slide()
{
    const int target = TabOfParameter();
    if (isTimerRunning()) {
        if (target == mTargetIdx) {
            mShownOnce = true;
            return;
        }
        // The running slide is cut short: the next frames start from its target.
        ClearBlur(FirstPage(mCurrentIdx));
        mCurrentIdx = mTargetIdx;
    } else if (target == mCurrentIdx) {
        mShownOnce = true;
        return;
    }
    mTargetIdx = target;
    if (!IsValidTab(mTargetIdx) || !IsValidTab(mCurrentIdx))
        return;
    for (int tab = 0; tab < static_cast<int>(mTabs.size()); ++tab) {
        SmartComponent* page = FirstPage(tab);
        if (page == nullptr)
            continue;
        if (tab == mCurrentIdx)
            page->OpenComponent();
        else if (page->isVisible())
            page->CloseComponent();
    }
    mFrame = 0;
    if (mCircularOrder) {
        const int n = static_cast<int>(mTabs.size());
        const int d = ((mTargetIdx - mCurrentIdx) % n + n) % n;
        mBackward = d > n - d;
    } else {
        mBackward = mCurrentIdx > mTargetIdx;
    }
    if (isTimerRunning())
        return;
    if (mShownOnce) {
        mLastEased = mBackward ? 0.0F : 1.0F;
        startTimer(mFramePeriodMs);
        return;
    }
    mShownOnce = true;
    for (int tab = 0; tab < static_cast<int>(mTabs.size()); ++tab) {
        SmartComponent* page = FirstPage(tab);
        if (page == nullptr)
            continue;
        ButtonBase* button = mTabs[static_cast<std::size_t>(tab)].button;
        if (tab == mTargetIdx)
            page->OpenComponent();
        else
            page->CloseComponent();
        if (button != nullptr)
            button->SetToggleState(tab == mTargetIdx);
    }
    mCurrentIdx = mTargetIdx;
}

void SlidingTabbedGroupControlled::AnimationStep()
{
    const int k = ++mFrame;
    // A slide under one frame still has its finishing tick.
    const int steps = std::max(mSteps, 1);
    SmartComponent* outgoing = FirstPage(mCurrentIdx);
    if (outgoing == nullptr) {
        stopTimer();
        return;
    }
    const int w = outgoing->getWidth();
    const int h = outgoing->getHeight();
    SmartComponent* incoming = FirstPage(mTargetIdx);
    if (k < steps) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        const float e = Easing::Apply(t, mEasing);
        const float x = mBackward ? e * static_cast<float>(w) : static_cast<float>(w) - e * static_cast<float>(w);
        const float y = mBackward ? e * static_cast<float>(h) : static_cast<float>(h) - e * static_cast<float>(h);
        if (incoming == nullptr)
            return;
        const float dv = std::fabs(e - mLastEased);
        mLastEased = e;
        for (SmartComponent* page : {outgoing, incoming})
            if (auto* blurable = dynamic_cast<BlurableComponent*>(page))
                blurable->SetMotionBlur(mHorizontalSliding ? BlurableComponent::kHorizontalBlur
                                                           : BlurableComponent::kVerticalBlur,
                                        0.04F * dv *
                                            static_cast<float>(mHorizontalSliding ? page->getWidth() : page->getHeight()));
        const int X = static_cast<int>(x);
        const int Y = static_cast<int>(y);
        if (mHorizontalSliding) {
            outgoing->setTopLeftPosition(mBackward ? X : X - w, 0);
            incoming->setTopLeftPosition(mBackward ? X - w : X, 0);
        } else {
            outgoing->setTopLeftPosition(0, mBackward ? Y : Y - h);
            incoming->setTopLeftPosition(0, mBackward ? Y - h : Y);
        }
        if (!outgoing->isVisible())
            outgoing->OpenComponent();
        if (!incoming->isVisible())
            incoming->OpenComponent();
        return;
    }
    if (k == steps) {
        ClearBlur(outgoing);
        ClearBlur(incoming);
        SwitchVisible(mTargetIdx);
        ChangeFinishedForComponent(mTargetIdx);
        // A slide of fewer than two frames has no moving frame to show the incoming page.
        if (incoming != nullptr && !incoming->isVisible())
            incoming->OpenComponent();
        outgoing->CloseComponent();
        return;
    }
    stopTimer();
    if (incoming != nullptr) {
        incoming->setTopLeftPosition(0, 0);
        incoming->repaint(incoming->GetPaintingBounds() - incoming->getPosition());
        mCurrentIdx = mTargetIdx;
    }
    ChangeFinished();
}

} // namespace Quorvel::JuceQuorvelLib
