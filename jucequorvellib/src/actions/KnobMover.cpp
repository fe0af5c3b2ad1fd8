#include "jucequorvellib/src/actions/KnobMover.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/actions/core/DiscreteSteps.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"
#include "jucequorvellib/src/widgets/SliderFields.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;
constexpr const char* kSource = "jucequorvellib/src/actions/KnobMover";

// The value a slider shows: its first parameter's normalized value, on its discrete steps when
// it has any, turned round when it runs reversed.
float ShownValue(SmartComponent& source, const SliderFields& fields)
{
    auto* binding = dynamic_cast<DeclarativeUI::IViewControlled*>(&source);
    float value = 0.0F;
    int items = 0;
    if (binding != nullptr && binding->HasController()) {
        const auto& controller = binding->GetParameterController(DeclarativeUI::kNoParamId);
        value = controller.GetNormalizedValue();
        items = controller.GetItemCount();
    }
    if (fields.mDiscreteSteps > 0) {
        const int index = items <= 0 ? 0 : std::clamp(static_cast<int>(value * static_cast<float>(items)), 0, items - 1);
        value = fields.mDiscreteSteps == 1 ? 0.0F
                                           : static_cast<float>(index) / static_cast<float>(fields.mDiscreteSteps - 1);
    }
    return fields.mReversed ? 1.0F - value : value;
}

} // namespace

void FakeSlider::PaintContent(juce::Graphics& g)
{
    const int frames = mFields->mFrameCount;
    const int layout = mFields->mImageLayout;
    const int w = getWidth();
    const int h = getHeight();
    const auto frameImage = [&] {
        const int frame = frames > 0 ? std::clamp(static_cast<int>(static_cast<float>(frames) * mCurrent), 0, frames - 1) + 1 : 1;
        return mSource->GetImageAttributeScaled("image", frame);
    };
    juce::Image image;
    juce::Rectangle<int> area(0, 0, w, h);
    if (layout == 0 || ((layout == 1 || layout == 4) && frames > 0)) {
        image = frameImage();
    } else if (layout == 1 || layout == 4) {
        image = mSource->GetImageAttribute(std::string("image"));
        if (image.isNull() || image.getWidth() == 0 || image.getHeight() == 0)
            return;
        if (layout == 1) {
            const int e = static_cast<int>(static_cast<float>(image.getHeight()) * static_cast<float>(w) /
                                           static_cast<float>(image.getWidth()));
            area = {0, static_cast<int>(static_cast<float>(h - e) * (1.0F - mCurrent)), w, e};
        } else {
            const int e = static_cast<int>(static_cast<float>(image.getWidth()) * static_cast<float>(h) /
                                           static_cast<float>(image.getHeight()));
            area = {static_cast<int>(mCurrent * static_cast<float>(w - e)), 0, e, h};
        }
    }
    if (image.isNull())
        return;
    g.drawImage(image, area.toFloat());
}

void FakeComponent::PaintContent(juce::Graphics& g)
{
    if (mSource != nullptr)
        mSource->PaintContent(g);
}

KnobMover::KnobMover(const std::string& name, SmartComponent* container, int durationMs, int steps, std::string type)
    : ISmartComponentListener(name), mContainer(container), mDurationMs(durationMs), mSteps(steps),
      mType(std::move(type))
{
    RegisterSlot<void()>("StartAnimation", e_void_void, [this] { StartAnimation(); });
    RegisterSlot<void()>("StopAnimation", e_void_void, [this] { StopAnimation(); });
    RegisterSignal("AnimationEnded", e_void_void, &AnimationEnded);
    RegisterSignal("AnimationLastStep", e_void_void, &AnimationLastStep);
    // Listening to the container lets the mover forget it when it goes first.
    if (mContainer != nullptr)
        mContainer->AddListener(this);
}

KnobMover::~KnobMover()
{
    stopTimer();
    DeleteFakes();
    if (mContainer != nullptr)
        mContainer->RemoveListener(this);
}

std::unique_ptr<KnobMover> KnobMover::Create(const void* node, const std::string& title,
                                             DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto* component = element->first_attribute("component");
    RequireAttribute(component, kSource, __LINE__, "component");
    const std::string containerName = context.SubstituteConstants(std::string(XMLUtils::ValueOf(component)));
    SmartComponent* container = lookup.FindComponent(containerName);
    if (container == nullptr)
        throw CException("The child component " + containerName + " has not been found.", kSource, __LINE__);
    const auto* time = element->first_attribute("time-ms");
    RequireAttribute(time, kSource, __LINE__, "time-ms");
    const auto* steps = element->first_attribute("nb-step");
    RequireAttribute(steps, kSource, __LINE__, "nb-step");
    const auto* type = element->first_attribute("type");
    RequireAttribute(type, kSource, __LINE__, "type");
    const std::string typeText(XMLUtils::ValueOf(type));
    if (typeText != "show" && typeText != "hide")
        throw CException("Invalid type for knob mover: valid types are 'show' and 'hide'.", kSource, __LINE__);
    const int stepCount = ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(steps));
    // The tick divides by the step count.
    if (stepCount < 1)
        throw CException("[KnobMover] " + title + " : nb-step must be 1 or more", kSource, __LINE__);
    auto mover = std::make_unique<KnobMover>(title, container, ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(time)),
                                             stepCount, typeText);
    mover->GetComponents(element, context, lookup);
    return mover;
}

void KnobMover::GetComponents(const void* node, DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    const auto* element = static_cast<const XmlNode*>(node);
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string tag(XMLUtils::NameOf(child));
        if (tag != "knob" && tag != "smartcomponent")
            throw CException("[Fake Animator] Unknown node " + tag, "GetComponents", __LINE__);
        const auto* title = child->first_attribute("title");
        RequireAttribute(title, kSource, __LINE__, "title");
        const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(title)));
        SmartComponent* source = lookup.FindComponent(name);
        if (source == nullptr)
            throw CException("The child component " + name + " has not been found.", kSource, __LINE__);
        SmartComponent* fake = nullptr;
        if (tag == "knob") {
            auto* fields = dynamic_cast<SliderFields*>(source);
            if (fields == nullptr)
                throw CException("The child component " + name + " is not a slider.", kSource, __LINE__);
            mFakeKnobs.push_back(std::make_unique<FakeSlider>("Fake " + name, source, fields));
            fake = mFakeKnobs.back().get();
        } else {
            mFakeWidgets.push_back(std::make_unique<FakeComponent>("Fake " + name, source));
            fake = mFakeWidgets.back().get();
        }
        fake->setBounds(source->getBounds());
        if (mContainer != nullptr)
            mContainer->addChildComponent(fake, -1);
        fake->juce::Component::setVisible(false);
    }
    if (mContainer != nullptr)
        mContainer->setVisible(false);
}

void KnobMover::Place(SmartComponent& fake, SmartComponent& source) const
{
    if (fake.getBounds() != source.getBounds())
        fake.setBounds(source.getBounds());
    fake.juce::Component::setVisible(true);
}

void KnobMover::StartAnimation()
{
    stopTimer();
    if (mContainer == nullptr)
        return;
    const bool show = mType == "show";
    for (const auto& knob : mFakeKnobs) {
        const float value = ShownValue(*knob->mSource, *knob->mFields);
        knob->mTarget = show ? value : 0.5F;
        knob->mStart = show ? 0.5F : value;
        knob->mCurrent = knob->mStart;
        Place(*knob, *knob->mSource);
    }
    for (const auto& widget : mFakeWidgets) {
        Place(*widget, *widget->mSource);
        widget->setAlpha(show ? 0.0F : 1.0F);
    }
    mContainer->setVisible(true);
    startTimer(std::max(1, mDurationMs / mSteps));
}

void KnobMover::StopAnimation()
{
    stopTimer();
}

void KnobMover::timerCallback()
{
    const int n = mSteps;
    if (mStep >= n - 1) {
        stopTimer();
        for (const auto& knob : mFakeKnobs)
            knob->juce::Component::setVisible(false);
        AnimationEnded();
        mStep = 0;
        if (mContainer != nullptr)
            mContainer->setVisible(false);
        return;
    }
    if (mStep == n - 2)
        AnimationLastStep();
    const float share = 1.0F / static_cast<float>(n);
    for (const auto& knob : mFakeKnobs)
        knob->mCurrent += (knob->mTarget - knob->mStart) * share;
    float alpha = static_cast<float>(mStep) / static_cast<float>(n);
    if (mType == "hide")
        alpha = 1.0F - alpha;
    for (const auto& widget : mFakeWidgets)
        widget->setAlpha(alpha);
    if (mContainer != nullptr)
        mContainer->repaint(mContainer->GetPaintingBounds() - mContainer->getPosition());
    ++mStep;
}

void KnobMover::DeleteFakes()
{
    // The container may still hold the fakes as children: they leave it before they go.
    for (const auto& knob : mFakeKnobs)
        if (auto* parent = knob->getParentComponent())
            parent->removeChildComponent(knob.get());
    for (const auto& widget : mFakeWidgets)
        if (auto* parent = widget->getParentComponent())
            parent->removeChildComponent(widget.get());
    mFakeKnobs.clear();
    mFakeWidgets.clear();
}

void KnobMover::onSmartComponentDestroyed(SmartComponent*)
{
    stopTimer();
    DeleteFakes();
    mContainer = nullptr;
}

} // namespace Quorvel::JuceQuorvelLib
