#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/ViewLinkPropagation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IPresetManager;

// Keeps a list of parameters in step: when one changes while the link is on, the others follow
// (same value, never-decreasing values, or never-decreasing steps along the list). The link is
// switched by a slot; switching may replay the values (min, max, first), reset them all, and
// reset chosen entries when the link goes off. Nothing propagates while a preset is applied.
class ViewLinked : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Slots, public Signals
{
public:
    using SynchronousMode = ActionLogic::SyncMode;

    // Reads a `view_linked` node; throws CException on a malformed one. `presetManager` may be
    // null (no preset is then ever being applied).
    static std::unique_ptr<ViewLinked> Create(const void* node, const std::string& title, IPresetManager* presetManager,
                                              DeclarativeUI::BuildContext& context);

    ViewLinked(const std::string& title, IPresetManager* presetManager,
               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& ids,
               SynchronousMode mode);

    void OnParamChanged(std::uint32_t id) override;
    void SetLinkActive(int on);

    bool IsLinked() const { return mLinked; }
    const std::vector<std::uint32_t>& GetLinkedIds() const { return mLinkedIds; }

protected:
    // The shared reading of both tags, on an action already bound to `ids`.
    template <class Action>
    static std::unique_ptr<Action> CreateVL(void* node, const std::string& title, IPresetManager* presetManager,
                                            DeclarativeUI::BuildContext& context, const std::vector<std::uint32_t>& ids);
    static SynchronousMode GetSynchronousModeFromXml(const void* node);

    void Propagate(std::uint32_t id);
    void SetBusy(bool busy) { mBusy = busy; }
    bool IsBusy() const { return mBusy; }
    std::vector<std::uint32_t>& LinkedIds() { return mLinkedIds; }
    DeclarativeUI::IParameterControllerGenerator* GetGenerator() const { return mGenerator; }

private:
    float ValueOf(std::uint32_t id) const;
    void ResetToDefault(std::uint32_t id, bool notify);

    bool mBusy = false;
    std::vector<std::uint32_t> mLinkedIds;
    ActionLogic::LinkAffinity mAffinity = ActionLogic::LinkAffinity::None;
    std::vector<std::uint8_t> mResetOnUnlink;
    IPresetManager* mPresetManager;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    SynchronousMode mMode;
    bool mLinked = true;
    bool mConditionUsed = false;
    bool mConditionActive = false;
    int mConditionIndex = 0;
    boost::signals2::signal<void(int)> mIsLinkedAlready;
    // Reused by every propagation: no allocation per change.
    std::vector<ActionLogic::LinkedParam> mStates;
    std::vector<ActionLogic::LinkWrite> mWrites;
};

// A view link switched by a control parameter: above 0 the link is on, otherwise off.
class ViewLinkedControlled : public ViewLinked
{
public:
    // Reads a `view_linked_controlled` node; throws on a malformed one.
    static std::unique_ptr<ViewLinkedControlled> Create(const void* node, const std::string& title,
                                                        IPresetManager* presetManager,
                                                        DeclarativeUI::BuildContext& context);

    using ViewLinked::ViewLinked;

    void OnParamChanged(std::uint32_t id) override;
    std::uint32_t GetControlId() const { return mControlId; }

private:
    std::uint32_t mControlId = DeclarativeUI::kNoParamId;
};

} // namespace Quorvel::JuceQuorvelLib
