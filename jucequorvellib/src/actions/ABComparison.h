#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/ABStates.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Keeps two complete settings of the instrument, the current one (heard and edited) and a stored
// other one, and exchanges them ("SwitchStates") or copies the current over the other
// ("DuplicateState"), each as one undo step. Meters and the bypass are never compared.
class ABComparison : public DeclarativeUI::IViewControlled, public ISmartComponentListener, public Signals, public Slots
{
public:
    static constexpr std::uint32_t kFirstInternalId = 0x80000000u;

    // Reads an `abcomparison` node; throws CException when a named parameter is missing.
    static std::unique_ptr<ABComparison> Create(const void* node, const std::string& title,
                                                DeclarativeUI::BuildContext& context);

    // `ids`: the compared parameters, then the AB view parameter.
    ABComparison(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::uint32_t>& ids);

    void OnParamChanged(std::uint32_t id) override;
    void onAllGUILoaded() override;

    void SwitchStates();
    void DuplicateCurrentState();

    const ActionLogic::ABStates& GetStates() const { return mStates; }
    std::uint32_t GetABViewParam() const { return mABViewParam; }

private:
    void Exchange();

    ActionLogic::ABStates mStates;
    std::uint32_t mABViewParam;
    bool mSwitching = false;
    boost::signals2::signal<void(int)> mStartSwitching;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    // Undo entries outlive nothing: they reach the action through this token only.
    std::shared_ptr<ABComparison*> mAlive;
};

} // namespace Quorvel::JuceQuorvelLib
