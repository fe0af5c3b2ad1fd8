#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/PeriodicFunction.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Moves a parameter by itself: on every tick of a message-thread timer it writes the next value
// of a periodic function to its first parameter, as the GUI writes a value the user sets. A
// second parameter, when bound, sets the period while it runs.
class FunctionGenerator : public DeclarativeUI::IViewControlled,
                          public ISmartComponentListener,
                          public Slots,
                          public juce::Timer
{
public:
    // Reads a `function-generator` node and starts the timer; throws CException on a malformed
    // node.
    static std::unique_ptr<FunctionGenerator> Create(const void* node, const std::string& title,
                                                     DeclarativeUI::BuildContext& context);

    FunctionGenerator(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<std::uint32_t>& ids, const ActionLogic::FunctionSettings& settings);
    ~FunctionGenerator() override;

    // Changes of its parameters by others are not followed.
    void OnParamChanged(std::uint32_t) override {}
    void timerCallback() override;

    const ActionLogic::PeriodicFunction& GetFunction() const { return mFunction; }

private:
    std::vector<std::uint32_t> mIds;
    ActionLogic::PeriodicFunction mFunction;
};

} // namespace Quorvel::JuceQuorvelLib
