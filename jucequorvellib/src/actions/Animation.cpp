#include "jucequorvellib/src/actions/Animation.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/widgets/Button.h"
#include "jucequorvellib/src/widgets/ButtonBase.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <optional>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

constexpr const char* kSource = "jucequorvellib/src/actions/Animation";
constexpr const char* kFrames = "img-path";
constexpr const char* kContext = "animation";

// The on state of either kind of button; none for any other widget.
std::optional<bool> ToggleStateOf(const SmartComponent* widget)
{
    if (const auto* button = dynamic_cast<const Button*>(widget))
        return button->GetToggleState();
    if (const auto* button = dynamic_cast<const ButtonBase*>(widget))
        return button->GetToggleState();
    return std::nullopt;
}

// A float period in whole milliseconds, kept where a timer can take it.
int ClampedPeriod(float period)
{
    if (!(period >= 1.0F))
        return 1;
    if (period >= static_cast<float>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(period);
}

} // namespace

Animation::Animation(const std::string& name, SmartComponent* widget, const AnimationAttributes& attributes)
    : ISmartComponentListener(name), mAttributes(attributes), mWidget(widget)
{
    if (mWidget != nullptr) {
        mVisible = mWidget->isVisible();
        mWidget->AddListener(this);
    }
    RegisterSignal("AnimationStarted", e_void_void, &AnimationStarted);
    RegisterSignal("AnimationEnded", e_void_void, &AnimationEnded);
    RegisterSignal("AnimationLastStep", e_void_void, &AnimationLastStep);
    RegisterSlot<void()>("TrigAnimation", e_void_void, [this] {
        if (mAttributes.triggerOnSignal)
            TriggerForVisibility(mPendingVisible);
    });
    RegisterSlot<void(const std::string&)>("SetImgPath", e_void_string,
                                           [this](const std::string& path) { SetImagePath(path); });
    RegisterSlot<void()>("CancelAnimation", e_void_void, [this] { mCancelled = true; });
    RegisterSlot<void()>("ResetAnimationCancelled", e_void_void, [this] { mCancelled = false; });
    RegisterSlot<void(double)>("SetRelativeSpeed", e_void_double, [this](double speed) { SetRelativeSpeed(speed); });
    RegisterSlot<void(int)>("SetReversed", e_void_int, [this](int value) { SetReversed(value); });
    RegisterSlot<void(int)>("SetEnabled", e_void_int, [this](int value) { SetEnabled(value != 0); });
}

Animation::~Animation()
{
    stopTimer();
    if (mWidget != nullptr)
        mWidget->RemoveListener(this);
}

std::unique_ptr<Animation> Animation::Create(const void* node, const std::string& title, SmartComponent* widget,
                                             DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto& constants = context.mDoubleConstants;
    if (widget == nullptr)
        throw CException("Attribute (component) required not defined", "jucequorvellib/src/DeclarativeUI/UIBuilder",
                         __LINE__);
    AnimationAttributes attributes;
    attributes.durationMs = XMLUtils::GetRequiredIntAttribute("time-ms", element, nullptr, constants, INT_MAX, kContext);
    attributes.steps = XMLUtils::GetRequiredIntAttribute("nb-step", element, nullptr, constants, INT_MAX, kContext);
    const auto* type = element->first_attribute("type");
    RequireAttribute(type, kSource, __LINE__, "type", kContext);
    attributes.type = context.SubstituteConstants(std::string(XMLUtils::ValueOf(type)));
    if (const auto* path = element->first_attribute("img-path"))
        attributes.imagePath = context.SubstituteConstants(std::string(XMLUtils::ValueOf(path)));
    if (!attributes.imagePath.empty())
        if (const auto* extension = element->first_attribute("img-ext")) {
            attributes.imageExtension = context.SubstituteConstants(std::string(XMLUtils::ValueOf(extension)));
            if (!attributes.imageExtension.empty() && attributes.imageExtension.front() != '.')
                attributes.imageExtension.insert(0, ".");
        }
    const auto flag = [&](const char* name, bool fallback) {
        const auto* attribute = element->first_attribute(name);
        return attribute == nullptr ? fallback
                                    : ResolveBoolAttribute(XMLUtils::ValueOf(attribute), kContext, name, constants);
    };
    attributes.reverse = flag("reverse", false);
    attributes.resetStepAtEnd = flag("reset-step-at-end", true);
    const bool fading = flag("alpha-fading", false);
    attributes.preloadImages = flag("preload-images", true);
    attributes.drawAsImage = flag("draw-as-image", false);
    const bool show = attributes.type == "show";
    constexpr float kLargest = 3.4028235e38F;
    attributes.alphaBegin = XMLUtils::GetFloatAttribute("alpha-begin", element, nullptr,
                                                        fading ? (show ? 0.0F : 1.0F) : -1.0F, constants, kLargest);
    attributes.alphaEnd = XMLUtils::GetFloatAttribute("alpha-end", element, nullptr,
                                                      fading ? (show ? 1.0F : 0.0F) : -1.0F, constants, kLargest);
    if (const auto* easing = element->first_attribute("easing"))
        attributes.easing = Easing::FromName(XMLUtils::ValueOf(easing));
    attributes.triggerOnSignal = flag("trig-on-signal", false);
    attributes.triggerEvenOnFirstTime = flag("trig-even-on-first-time", false);
    attributes.loop = flag("loop", false);
    attributes.realTime = flag("real-time", false);

    if (attributes.type == "on" || attributes.type == "off") {
        if (!ToggleStateOf(widget))
            throw CException(title + " should be a button to have access to type on or off", "Create", __LINE__);
    } else if (attributes.type != "show" && attributes.type != "hide") {
        throw CException("Type not known for animation " + title + ". Enabled are show or hide", "Create", __LINE__);
    }

    auto animation = std::make_unique<Animation>(title, widget, attributes);
    if (!attributes.imagePath.empty() &&
        !widget->LoadImageAttribute(kFrames, attributes.imagePath + attributes.imageExtension))
        throw CException("Can't find image strip " + attributes.imagePath + " for slider " +
                             widget->getName().toStdString(),
                         kSource, __LINE__);
    return animation;
}

std::int64_t Animation::Now() const
{
    if (mClock)
        return mClock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int Animation::TickPeriod() const
{
    if (JumpsToEnd())
        return 1;
    return ClampedPeriod(static_cast<float>(mAttributes.durationMs) /
                         (static_cast<float>(mAttributes.steps - 1) * mRelativeSpeed));
}

bool Animation::TriggerForVisibility(bool visible)
{
    if (!mEnabled || mWidget == nullptr)
        return false;
    if (mCancelled) {
        mCancelled = false;
        return false;
    }
    mVisible = visible;
    CLog::Instance()->Log("gui", CLog::kNotice, "I'm visible ", visible ? 1 : 0, " :", mWidget->getName().toStdString(),
                          " for animation ", mName);
    mStep = 0;
    mReferenceTime = Now();
    stopTimer();
    if (visible) {
        // Straight to the kit: the widget's listeners (this one included) are not asked again.
        mWidget->juce::Component::setVisible(true);
        if (mAttributes.type == "show") {
            StartRun();
            return false;
        }
        return mAttributes.type == "hide";
    }
    if (mAttributes.type == "hide") {
        StartRun();
        return false;
    }
    return true;
}

void Animation::StartRun()
{
    if (mAttributes.preloadImages && !mAttributes.imagePath.empty())
        for (int frame = 1; frame <= mAttributes.steps; ++frame)
            (void)mWidget->GetImageAttributeScaled(kFrames, frame);
    if (mAttributes.drawAsImage)
        mWidget->SetSnapshotMode(true, true);
    AnimationStarted();
    if (mWidget != nullptr && mRelativeSpeed != 0.0F)
        timerCallback();
}

bool Animation::onSmartComponentVisibilityChanged(SmartComponent* component, bool visible)
{
    if (!mEnabled || component != mWidget)
        return true;
    if (!mFirstVisibilitySeen) {
        mFirstVisibilitySeen = true;
        if (!mAttributes.triggerEvenOnFirstTime) {
            mVisible = visible;
            return true;
        }
    }
    if (visible == mVisible)
        return false;
    if (!mAttributes.triggerOnSignal)
        return TriggerForVisibility(visible);
    mPendingVisible = visible;
    if ((mAttributes.type == "hide" && visible) || (mAttributes.type == "show" && !visible)) {
        mVisible = visible;
        return true;
    }
    return false;
}

void Animation::onSmartComponentStateChanged(SmartComponent* component)
{
    if (component != mWidget)
        return;
    const auto on = ToggleStateOf(component);
    if (!on || !((*on && mAttributes.type == "on") || (!*on && mAttributes.type == "off")))
        return;
    mStep = 0;
    stopTimer();
    timerCallback();
}

void Animation::onSmartComponentDestroyed(SmartComponent* component)
{
    if (component != mWidget)
        return;
    stopTimer();
    mWidget = nullptr;
}

void Animation::timerCallback()
{
    if (mWidget == nullptr)
        return;
    const int steps = mAttributes.steps;
    if (mAttributes.realTime) {
        if (mAttributes.durationMs <= 0) {
            mStep = steps;
        } else {
            const float elapsed = static_cast<float>(Now() - mReferenceTime);
            const float step = std::trunc(static_cast<float>(steps) * elapsed / static_cast<float>(mAttributes.durationMs));
            mStep = step >= static_cast<float>(steps) ? steps : static_cast<int>(std::max(step, 0.0F));
        }
    }
    if (mStep >= steps) {
        EndRun();
        return;
    }
    if (mStep == steps - 1) {
        AnimationLastStep();
        if (mWidget == nullptr)
            return;
    }
    if (IsAlphaRamp()) {
        const float begin = mAttributes.alphaBegin;
        const float end = mAttributes.alphaEnd;
        const float position = steps > 1 ? begin + (end - begin) * static_cast<float>(mStep) / static_cast<float>(steps - 1)
                                         : end;
        mWidget->juce::Component::setAlpha(Easing::Apply(position, mAttributes.easing));
    }
    if (!mAttributes.imagePath.empty() && !mAttributes.drawAsImage)
        ShowFrame();
    RepaintWidget();
    ++mStep;
    if (mSpeedChanged)
        mReferenceTime = Now();
    // Paused: the next non-zero speed ticks at once.
    if (mRelativeSpeed > 0.0F)
        startTimer(TickPeriod());
}

void Animation::EndRun()
{
    AnimationEnded();
    if (mAttributes.resetStepAtEnd)
        mStep = 0;
    stopTimer();
    if (mWidget == nullptr)
        return;
    if (mAttributes.drawAsImage)
        mWidget->SetSnapshotMode(false, true);
    if (!mVisible)
        mWidget->juce::Component::setVisible(false);
    if (mAttributes.loop) {
        TriggerForVisibility(mVisible);
    } else if (mAttributes.resetStepAtEnd) {
        mWidget->SetComponentImage({});
        RepaintWidget();
    }
}

void Animation::ShowFrame()
{
    const int last = mAttributes.steps - 1;
    const int step = std::clamp(mStep, 0, std::max(last, 0));
    const int frame = mAttributes.reverse ? last - step : step;
    mWidget->SetComponentImage(mWidget->GetImageAttributeScaled(kFrames, frame + 1));
}

void Animation::RepaintWidget()
{
    mWidget->repaint(mWidget->GetPaintingBounds() - mWidget->getPosition());
}

void Animation::SetImagePath(const std::string& path)
{
    if (mWidget == nullptr)
        return;
    mAttributes.imagePath = path;
    if (path.empty() || !mWidget->LoadImageAttribute(kFrames, path + mAttributes.imageExtension))
        CLog::Instance()->Log("gui", CLog::kError, "Can't find image strip ", path, " for slider ", mWidget->getName().toStdString());
    if (!path.empty() && !mAttributes.drawAsImage) {
        ShowFrame();
        RepaintWidget();
    }
}

void Animation::SetRelativeSpeed(double speed)
{
    if (mWidget == nullptr)
        return;
    mSpeedChanged = true;
    if (speed == 0.0) {
        stopTimer();
        mRelativeSpeed = 0.0F;
        return;
    }
    const float previous = mRelativeSpeed;
    mRelativeSpeed = static_cast<float>(speed);
    if (previous == 0.0F) {
        timerCallback();
        return;
    }
    if (mRelativeSpeed < 0.0F) {
        stopTimer();
        return;
    }
    const std::int64_t remaining = static_cast<std::int64_t>(TickPeriod()) - (Now() - mReferenceTime);
    startTimer(static_cast<int>(std::clamp<std::int64_t>(remaining, 1, INT_MAX)));
}

void Animation::SetReversed(int value)
{
    if (mWidget == nullptr)
        return;
    const bool reverse = value > 0;
    if (reverse == mAttributes.reverse)
        return;
    mAttributes.reverse = reverse;
    if (isTimerRunning())
        mStep = mAttributes.steps - 1 - mStep;
    else
        TriggerForVisibility(true);
}

} // namespace Quorvel::JuceQuorvelLib
