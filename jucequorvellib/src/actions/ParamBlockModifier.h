#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/BlockGroups.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Edits repeated groups of parameters as units: resets a block to its defaults, copies or moves
// one block onto another, swaps two blocks. Ignore lists keep chosen parameters out of copies and
// swaps; groups list the blocks' starts one by one where they are not evenly spaced.
class ParamBlockModifier : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Slots, public Signals
{
public:
    // Reads a `param_block_modifier` node; throws CException on a malformed one.
    static std::unique_ptr<ParamBlockModifier> Create(const void* node, const std::string& title,
                                                      DeclarativeUI::BuildContext& context);

    ParamBlockModifier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::vector<std::uint32_t>&& ids, std::vector<ActionLogic::BlockGroup>&& groups);

    void OnParamChanged(std::uint32_t) override {}

    void ResetBlock(int index);
    void PasteBlock(int source, int destination, bool cut);
    void SwapBlock(int left, int right);

    void SetMaxIndex(int index) { mMaxIndex = index; }
    void SetBlockSize(int size) { mBlockSize = size; }
    const std::vector<ActionLogic::BlockGroup>& GetGroups() const { return mGroups; }
    int GetMaxIndex() const { return mMaxIndex; }

protected:
    bool RegisterSignalImpl(std::string_view name) override;

private:
    bool CheckIndex(int index) const;
    std::optional<ActionLogic::BlockAddress> Address(int index) const;
    void Reset(std::uint32_t id);
    static void Emit(const std::unique_ptr<boost::signals2::signal<void()>>& signal);

    std::vector<ActionLogic::BlockGroup> mGroups;
    bool mHasSeveralGroups;
    int mMaxIndex = -1;
    int mBlockSize = -1;
    std::unique_ptr<boost::signals2::signal<void()>> mBeforePaste;
    std::unique_ptr<boost::signals2::signal<void()>> mAfterPaste;
    std::unique_ptr<boost::signals2::signal<void()>> mBeforeSwap;
    std::unique_ptr<boost::signals2::signal<void()>> mAfterSwap;
};

} // namespace Quorvel::JuceQuorvelLib
