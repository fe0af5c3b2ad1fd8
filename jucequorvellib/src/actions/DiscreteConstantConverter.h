#pragma once

#include "jucequorvellib/src/actions/DiscreteSignalConverter.h"

namespace Quorvel::JuceQuorvelLib {

// A discrete converter that emits one fixed entry of its list, once, when its output is
// connected.
class DiscreteConstantConverter : public DiscreteSignalConverter
{
public:
    // Reads a `discrete_constant_converter` node; throws CException on a malformed one.
    static std::unique_ptr<DiscreteConstantConverter> Create(const void* node, const std::string& title,
                                                             DeclarativeUI::BuildContext& context);

    DiscreteConstantConverter(const std::string& title, Type type, std::vector<Entry> entries, int constant);

    bool ConnectDestination(Slots& destination, const std::string& slotText) override;

    int GetConstant() const { return mConstant; }

private:
    int mConstant = -1;
};

} // namespace Quorvel::JuceQuorvelLib
