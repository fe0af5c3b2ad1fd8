#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlledWithParamList.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/ModulationBlocks.h"
#include "jucequorvellib/src/widgets/ButtonControlled.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;
class ModulationManagerDest;

// What the description of a modulation matrix names: its destinations and sources, the widgets
// that select, show and edit them, and the matrix's options. Widget pointers are watched: a
// widget taken down before the manager is skipped.
struct ModulationManagerAttributes
{
    using Watched = juce::Component::SafePointer<SmartComponent>;

    struct DestinationEntry
    {
        std::uint64_t mIndex = 0;
        Watched mComponent;
        DeclarativeUI::IViewControlled* mBinding = nullptr;
        ModulationManagerDest* mDest = nullptr;
        bool mListen = false;
    };
    struct DestinationSelect
    {
        std::uint64_t mIndex = 0;
        Watched mComponent;
    };
    struct SourceButton
    {
        std::uint64_t mSource = 0;
        juce::Component::SafePointer<ButtonControlled> mButton;
        std::int32_t mGroup = 2147483647;
    };
    struct AmountComponent
    {
        std::uint64_t mSource = 0;
        Watched mComponent;
        DeclarativeUI::IViewControlled* mBinding = nullptr;
    };
    struct SourceBinding
    {
        std::uint64_t mSource = 0;
        DeclarativeUI::IViewControlled* mBinding = nullptr;
    };
    struct SideChainAmount
    {
        std::uint64_t mSource = 0;
        DeclarativeUI::IViewControlled* mBinding = nullptr;
        std::int32_t mParamIndex = 2147483647;
    };
    struct GroupRestriction
    {
        std::uint64_t mSource = 0;
        std::vector<std::int32_t> mGroups;
    };
    struct OtherComponent
    {
        Watched mComponent;
        std::int32_t mGroup = 0;
    };

    static constexpr std::uint32_t kNoColour = 0x00FFFFFFu;

    bool mHoverOnSrc = false;
    bool mSignalAssignedToDst = false;
    std::unordered_map<SmartComponent*, DestinationEntry> mDestinations;
    std::unordered_map<SmartComponent*, DestinationSelect> mDestinationSelects;
    // One slot per destination, filled by the manager; null where no entry has that index.
    std::vector<const DestinationEntry*> mDestinationTable;
    std::vector<SourceButton> mSourceButtons;
    std::vector<AmountComponent> mAmountComponents;
    std::vector<SourceBinding> mSideChainComponents;
    std::vector<SideChainAmount> mSideChainAmountComponents;
    std::vector<SourceBinding> mActivationComponents;
    std::vector<GroupRestriction> mGroupRestrictions;
    std::vector<OtherComponent> mOtherComponents;
    std::uint64_t mNbDestinations = 0;
    std::uint64_t mNbSources = 0;
    std::uint32_t mAssignedColour = kNoColour;
    std::uint32_t mDefaultColour = kNoColour;
    bool mColoursUsed = false;
    bool mAllowRemovePopup = false;
};

// Ties the editor's modulation matrix to the plug-in's parameters: blocks of amount,
// activation, side-chain and side-chain amount parameters, one per (destination, source) pair,
// the destinations' assignment parameters and the two selectors of the current source and
// destination. The construction binds the parameters, checks the selectors against the matrix,
// gives the select buttons their values and connects the widgets that edit amounts.
class ModulationManager : public ModulationManagerAttributes,
                          public ISmartComponentListener,
                          public DeclarativeUI::IViewControlledWithParamList,
                          public Signals,
                          public Slots,
                          public juce::MultiTimer
{
public:
    // The named positions of the parameter list, in front of the description's own titles.
    static constexpr std::array<std::string_view, 8> kParamNames = {
        "first-amount",        "current-mod-src", "current-mod-dest",        "first-activated",
        "first-dest-assigned", "first-sidechain", "first-sidechain-amount", "first-sidechain-activated"};
    enum Position : std::size_t
    {
        kFirstAmount = 0,
        kCurrentModSrc,
        kCurrentModDest,
        kFirstActivated,
        kFirstDestAssigned,
        kFirstSideChain,
        kFirstSideChainAmount,
        kFirstSideChainActivated
    };
    // The only timer so far: the mouse hover over sources and destinations is not followed yet, so
    // "SetCurrentSrcHovered" is the one way a source gets hovered.
    static constexpr int kHoverTimer = 0;
    static constexpr int kHoverPeriodMs = 50;

    // Reads a `modulationmanager` node; throws CException on a malformed one.
    static std::unique_ptr<ModulationManager> Create(const void* node, const std::string& title,
                                                     DeclarativeUI::BuildContext& context, IActionLookup& lookup);
    // Fills the record from the node's attributes and its `src`, `dest` and `misc` children
    // (those of the node's predefined style when the node has none).
    static ModulationManagerAttributes AddAllSrcAndDst(const void* node, const std::string& title,
                                                       DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    ModulationManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                      DeclarativeUI::ParamAttributesWithExpectedNames&& params,
                      const ModulationManagerAttributes&& attributes);
    ~ModulationManager() override;

    void OnParamChanged(std::uint32_t id) override;
    void timerCallback(int timerId) override;

    // Rebinds every destination widget's amount (entry 0) and activation (entry 1) to the
    // parameters of the pair (source, destination); -1 as source unbinds them; -1 as
    // destination: every destination.
    void BindDestinationsToSource(std::int64_t source, std::int64_t destination);
    // Which sources modulate `destination`, announced through the assignment signals.
    void EvaluateAssignment(std::int64_t destination, float neutralAmount);
    void SelectDestination(std::int64_t destination);

    // The id at a named position; -1 when it is not bound.
    std::int64_t ParamIdAt(Position position) const;
    std::int64_t GetCurrentSource() const { return mCurrentSource; }
    std::int64_t GetCurrentDestination() const { return mCurrentDestination; }
    std::int64_t GetHoveredSource() const { return mHoveredSource; }
    bool IsRestricted() const { return mRestricted; }
    bool IsSourceLocked(std::size_t source) const { return source < mLockFlags.size() && mLockFlags[source] != 0; }

private:
    static std::vector<std::uint32_t> ResolveIds(const DeclarativeUI::ParamAttributesWithExpectedNames& params);
    void RegisterSignalsAndSlots();
    void CheckSelectorItemCounts();
    void SetUpSourceButtons();
    void ConnectEditors();
    void SetUpDestinations();

    void OnNotifyFocusedSrc();
    void OnUnselectModSrc();
    void OnSrcAmountChanged(int id, float value);
    void OnSideChainChanged(std::int64_t firstId, int id);
    void OnLockSrc(int source, int lock);
    void OnSetCurrentSrcHovered(int source);

    float NeutralAmountOf(std::size_t destination) const;
    // The normalized value of any parameter of the matrix (the binding holds only the firsts).
    float ValueOf(std::int64_t id) const;
    bool IsBound(Position position) const;

    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    ActionLogic::ModulationBlocks mBlocks;
    // Wider than the ids: an internal parameter's id has its top bit set, -1 is "none".
    std::int64_t mFirstAmountId = -1;
    std::int64_t mFirstActivatedId = -1;
    std::int64_t mFirstSideChainId = -1;
    std::int64_t mFirstSideChainAmountId = -1;
    std::int64_t mHoveredSource = -1;
    std::int64_t mCurrentSource = -1;
    std::int64_t mCurrentDestination = -1;
    boost::signals2::signal<void(int)> mFocusedSrc;
    boost::signals2::signal<void(int)> mHoveredDest;
    boost::signals2::signal<void(int, int)> mSrcAssignedToCurrentDst;
    boost::signals2::signal<void(int)> mAtLeastOneSrcAssignedToCurrentDst;
    std::vector<std::uint8_t> mLockFlags;
    bool mRestricted = false;
};

} // namespace Quorvel::JuceQuorvelLib
