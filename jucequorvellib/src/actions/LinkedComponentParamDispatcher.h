#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/ParameterLinks.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Keeps a family of numbered parameters moving together: one is the source, some follow it (by
// its move, at a fixed distance, or to its very value). The roles come through the slot
// "LinkedComponentParamDispatcherStatus", the source's moves through "lcpdParamChanged"; the
// followers are written, or their new values emitted as "lcpd_updateparam".
class LinkedComponentParamDispatcher : public ISmartComponentListener,
                                       public DeclarativeUI::IViewControlled,
                                       public Signals,
                                       public Slots
{
public:
    enum class UpdateMode
    {
        Write = 0,
        Signal = 1,
    };

    // Reads a `linkedcompparamdispatcher` node; throws CException on a malformed one.
    static std::unique_ptr<LinkedComponentParamDispatcher> Create(const void* node, const std::string& title,
                                                                  DeclarativeUI::BuildContext& context);

    LinkedComponentParamDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::uint32_t>& ids, UpdateMode mode, bool absoluteLink,
                                   bool keepDiff);

    void OnParamChanged(std::uint32_t id) override;

    // Status 3: source, 1: follower, 0: neither, for the parameter at entry `index`.
    void SetStatus(int index, int status);
    // The source moved to `value`.
    void SourceChanged(int id, float value);

    const std::string& GetName() const { return mName; }

private:
    float ValueOf(std::uint32_t id) const;

    std::string mName;
    UpdateMode mUpdateMode;
    ActionLogic::ParameterLinks mLinks;
    boost::signals2::signal<void(int, float)> mUpdateSignal;
};

} // namespace Quorvel::JuceQuorvelLib
