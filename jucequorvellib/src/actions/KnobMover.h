#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;
class SliderFields;

// A stand-in for a slider during a transition: draws the slider's image at its own value.
class FakeSlider : public SmartComponent
{
public:
    FakeSlider(const std::string& name, SmartComponent* source, SliderFields* fields)
        : SmartComponent(name), mSource(source), mFields(fields)
    {
    }

    void PaintContent(juce::Graphics& g) override;

    SmartComponent* mSource;
    SliderFields* mFields;
    float mTarget = 0.0F;
    float mStart = 1.0F;
    float mCurrent = 1.0F;
};

// A stand-in for any widget during a transition: paints what its source paints.
class FakeComponent : public SmartComponent
{
public:
    FakeComponent(const std::string& name, SmartComponent* source) : SmartComponent(name), mSource(source) {}

    void PaintContent(juce::Graphics& g) override;

    SmartComponent* mSource;
};

// Plays a transition over knobs and widgets by means of fakes shown in a container: fake knobs
// sweep from the middle to their source's value ("show") or back ("hide"), fake widgets fade in
// or out; at the end the fakes and the container hide and uncover the untouched sources.
class KnobMover : public ISmartComponentListener, public Slots, public Signals, public juce::Timer
{
public:
    // Reads a `knob-mover` node, whose `component` names the container; throws CException on a
    // malformed one.
    static std::unique_ptr<KnobMover> Create(const void* node, const std::string& title,
                                             DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    KnobMover(const std::string& name, SmartComponent* container, int durationMs, int steps, std::string type);
    ~KnobMover() override;

    void GetComponents(const void* node, DeclarativeUI::BuildContext& context, IActionLookup& lookup);
    void StartAnimation();
    void StopAnimation();

    void timerCallback() override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    const std::vector<std::unique_ptr<FakeSlider>>& GetFakeKnobs() const { return mFakeKnobs; }
    const std::vector<std::unique_ptr<FakeComponent>>& GetFakeWidgets() const { return mFakeWidgets; }
    int GetStep() const { return mStep; }

    boost::signals2::signal<void()> AnimationEnded;
    boost::signals2::signal<void()> AnimationLastStep;

private:
    void Place(SmartComponent& fake, SmartComponent& source) const;
    void DeleteFakes();

    SmartComponent* mContainer;
    int mDurationMs;
    int mSteps;
    std::string mType;
    std::vector<std::unique_ptr<FakeSlider>> mFakeKnobs;
    std::vector<std::unique_ptr<FakeComponent>> mFakeWidgets;
    int mStep = 0;
};

} // namespace Quorvel::JuceQuorvelLib
