#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/actions/core/DataBlocks.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Copies a source parameter to others whenever it changes: in forward mode to one target
// (discrete targets by item index, with an offset and an optional condition on the target), in
// data-block mode split into consecutive byte blocks, each written to its own target, and
// optionally rebuilt from the targets when one of them changes.
class DataDispatcher : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    // Reads a `data_dispatcher` node; throws on a malformed one.
    static std::unique_ptr<DataDispatcher> Create(const void* node, const std::string& title,
                                                  DeclarativeUI::BuildContext& context);

    DataDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<std::uint32_t>& boundIds, std::uint32_t sourceId, bool useDataBlocks,
                   std::vector<ActionLogic::DataBlock> blocks, float ifDestEquals, float destOffset);

    void OnParamChanged(std::uint32_t id) override;

    void SetBuildDataWhenChildrenChanged(bool build) { mBuildDataWhenChildrenChanged = build; }
    const std::string& GetName() const { return mName; }
    const std::vector<ActionLogic::DataBlock>& GetBlocks() const { return mBlocks; }

private:
    class Targets;

    void SplitSource();
    void CopySource();
    void UpdateViewWhenChildrenChange();

    std::string mName;
    std::uint32_t mSourceParamId;
    bool mUseDataBlocks;
    std::vector<ActionLogic::DataBlock> mBlocks;
    float mIfDestEquals;
    float mDestOffset;
    bool mBuildDataWhenChildrenChanged = false;
    bool mUpdating = false;
    // The source's bytes are copied before the targets are written: a write may change the
    // source's own storage.
    std::vector<std::uint8_t> mBuffer;
};

} // namespace Quorvel::JuceQuorvelLib
