#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Tells the description that one of its parameters changed, once per burst: the first change
// emits "oneParamChanged" at once, later ones stay silent until the interval has passed after the
// last change (a preset load moving hundreds of parameters gives one notice).
class ParamChangedNotifier : public ISmartComponentListener,
                             public DeclarativeUI::IViewControlled,
                             public Signals,
                             private juce::Timer
{
public:
    // Binds the "param" attributes of a `param_changed_notifier` node; "timer-interval" in
    // milliseconds (default 1500).
    static std::unique_ptr<ParamChangedNotifier> Create(rapidxml::xml_node<char>* node, const std::string& title,
                                                        DeclarativeUI::BuildContext& context);

    ParamChangedNotifier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& ids, int intervalMs);
    ~ParamChangedNotifier() override;

    void OnParamChanged(std::uint32_t id) override;

    int GetInterval() const { return mIntervalMs; }
    bool IsNoticePending() const { return mPending; }
    // The end of the quiet interval (what the timer does).
    void EndQuietInterval();

private:
    void timerCallback() override;

    int mIntervalMs;
    bool mPending = false;
    boost::signals2::signal<void()> mOneParamChanged;
};

} // namespace Quorvel::JuceQuorvelLib
