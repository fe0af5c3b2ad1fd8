#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/widgets/Button.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// A button bound to one parameter: on stands for the on-state value, off for 0.
class ButtonControlled : public Button, public DeclarativeUI::IViewControlled
{
public:
    ButtonControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::uint32_t>& ids)
        : Button(name), IViewControlled(generator, ids, nullptr)
    {
    }

    float GetOnStateValue() const { return mOnStateValue; }
    void SetOnStateValue(float value) { mOnStateValue = value; }
    // Off: the button shows its parameter but never writes it.
    bool WritesParameter() const { return mWritesParameter; }
    void SetWritesParameter(bool writes) { mWritesParameter = writes; }

    // The value the current on state stands for.
    float StateValue() const { return GetToggleState() ? mOnStateValue : 0.0F; }

    // Writes the value of the current state to the parameter, as one gesture, when the parameter
    // does not hold it yet, and emits the binding's value-changed signal.
    virtual void CommitToggleState()
    {
        if (!HasController())
            return;
        auto& controller = GetParameterController(DeclarativeUI::kNoParamId);
        const float value = StateValue();
        if (controller.GetNormalizedValue() == value)
            return;
        if (mWritesParameter) {
            controller.BeginGesture();
            controller.SetValueFromGui(true, value);
            controller.EndGesture();
        }
        if (auto* signal = GetIdAndValueSignal())
            (*signal)(static_cast<int>(controller.GetParameterId()), value);
    }

    // The parameter moved: on exactly when it holds the on-state value.
    void OnParamChanged(std::uint32_t id) override
    {
        if (HasController())
            SetToggleState(std::abs(GetParameterController(id).GetNormalizedValue() - mOnStateValue) < 1.0e-6F);
    }

private:
    float mOnStateValue = 1.0F;
    bool mWritesParameter = true;
};

} // namespace Quorvel::JuceQuorvelLib
