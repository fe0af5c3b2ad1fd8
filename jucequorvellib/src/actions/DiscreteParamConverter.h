#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/actions/DiscreteSignalConverter.h"

namespace Quorvel::JuceQuorvelLib {

// A discrete converter that follows a discrete parameter: every change converts the parameter's
// step, and "SetParamValue" (or "SetParamValue_<i>") sets the parameter to a step.
class DiscreteParamConverter : public DeclarativeUI::IViewControlled, public DiscreteSignalConverter
{
public:
    // Reads a `discrete_param_converter` node; throws CException on a malformed one.
    static std::unique_ptr<DiscreteParamConverter> Create(const void* node, const std::string& title,
                                                          DeclarativeUI::BuildContext& context);

    DiscreteParamConverter(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                           std::uint32_t paramId, Type type, std::vector<Entry> entries);

    void OnParamChanged(std::uint32_t id) override;
    // Converts the current step once the whole GUI exists.
    void onAllGUILoaded() override;
    void SetParamStep(int index);

    bool mSignalOnParamChanged = true;

private:
    int CurrentStep() const;

    std::uint32_t mParamId;
    int mItemCount = 0;
};

} // namespace Quorvel::JuceQuorvelLib
