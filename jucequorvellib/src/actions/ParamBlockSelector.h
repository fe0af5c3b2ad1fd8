#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/ParamBlocks.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// Lets one set of widgets edit several identical blocks of parameters, one block at a time: a
// selector parameter chooses the block, and every managed binding (its targets) is shifted by
// the distance between the old block and the new one. The blocks are measured from parameter
// names holding the BLOCK_IDX macro.
class ParamBlockSelector : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Signals
{
public:
    struct BlockTarget
    {
        DeclarativeUI::IViewControlled* binding = nullptr;
        SmartComponent* component = nullptr; // the widget, when the target is one
        std::vector<int> blocks;             // per entry: its block, -1 outside every block
        std::vector<bool> inBlock;
    };

    struct Settings
    {
        std::vector<ActionLogic::ParamBlock> blocks;
        bool firstItemNone = false;
        bool ignoreOutside = false;
    };

    // Reads a `param_block_selector` node; throws CException on a malformed one.
    static std::unique_ptr<ParamBlockSelector> Create(const void* node, const std::string& title,
                                                      DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    ParamBlockSelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       std::uint32_t selectorId, Settings settings);

    void OnParamChanged(std::uint32_t id) override;
    void onAllGUILoaded() override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    void SelectBlockIndex(int index);
    // Classifies the binding's entries by block; throws when one lies outside every block (unless
    // allowed) or in two.
    void AddTarget(const std::string& name, DeclarativeUI::IViewControlled& binding, SmartComponent* component);
    void AddChildrenTargets(SmartComponent& component, const std::vector<std::string>& exclude);
    void SetMaxIndex(int index) { mMaxIndex = index; }

    const std::vector<ActionLogic::ParamBlock>& GetBlocks() const { return mSettings.blocks; }
    const std::vector<BlockTarget>& GetTargets() const { return mTargets; }
    int GetCurrentIndex() const { return mCurrentIndex; }

private:
    std::string NameOfParam(std::int64_t id) const;
    std::string DescribeBlocks() const;
    std::string DescribeBlock(const ActionLogic::ParamBlock& block) const;

    boost::signals2::signal<void(int)> mBlockUpdating;
    boost::signals2::signal<void()> mBlockUpdated;
    Settings mSettings;
    int mCurrentIndex = 0;
    int mMaxIndex = -1;
    std::vector<BlockTarget> mTargets;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
};

} // namespace Quorvel::JuceQuorvelLib
