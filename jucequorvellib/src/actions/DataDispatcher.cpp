#include "jucequorvellib/src/actions/DataDispatcher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/actions/ActionParams.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;
using ActionLogic::DataBlock;

namespace {

constexpr const char* kFileName = "DataDispatcher";
constexpr const char* kBlockError = "Data Dispatcher : there is more target blocks than available data !";

// A plain float attribute, read like std::stof (a text without a number throws
// std::invalid_argument).
float PlainFloat(const XmlNode* node, const char* name, float defaultValue)
{
    const auto* attribute = node->first_attribute(name);
    return attribute == nullptr ? defaultValue : std::stof(std::string(XMLUtils::ValueOf(attribute)));
}

std::vector<DataBlock> ReadDataBlocks(XmlNode* node, const std::string& title, DeclarativeUI::BuildContext& context)
{
    std::vector<DataBlock> blocks;
    DeclarativeUI::UIBuilderUtils::PreprocessNode(node, context, "", [&](XmlNode* child) {
        if (XMLUtils::NameOf(child) != "data_block")
            QUORVEL_THROW("[DATA DISPATCHER] Unknown node " + std::string(XMLUtils::NameOf(child)));
        const int skip = XMLUtils::GetIntAttribute("skip", child, nullptr, 0, context.mDoubleConstants);
        if (skip != 0) {
            blocks.push_back({ActionLogic::kSkippedBlock, skip, 1});
            return;
        }
        DataBlock block;
        block.paramId = RequireParamId(child, title, "forward_to", "data_block", context);
        block.size = XMLUtils::GetIntAttribute("block_size", child, nullptr, 4, context.mDoubleConstants);
        block.checkValue = XMLUtils::GetIntAttribute("check_value", child, nullptr, 1, context.mDoubleConstants, 255) != 0;
        blocks.push_back(block);
    }, 0);
    return blocks;
}

bool HasChildElement(const XmlNode* node)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
        if (child->type() == rapidxml::node_element)
            return true;
    return false;
}

} // namespace

// The bound parameters as the block arithmetic reaches them.
class DataDispatcher::Targets final : public ActionLogic::IDataBlockTargets
{
public:
    explicit Targets(DataDispatcher& owner) : mOwner(owner) {}

    float GetValue(std::uint32_t id) override { return mOwner.GetParameterController(id).GetNormalizedValue(); }
    std::span<const std::uint8_t> GetData(std::uint32_t id) override
    {
        return mOwner.GetParameterController(id).GetDataValue();
    }
    void WriteValue(std::uint32_t id, float value, bool notify) override
    {
        mOwner.SetParamNormalizedValue(id, notify, value);
    }
    void WriteData(std::uint32_t id, std::span<const std::uint8_t> bytes) override
    {
        mOwner.SetParamData(id, bytes, false);
    }

private:
    DataDispatcher& mOwner;
};

DataDispatcher::DataDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<std::uint32_t>& boundIds, std::uint32_t sourceId, bool useDataBlocks,
                               std::vector<DataBlock> blocks, float ifDestEquals, float destOffset)
    : IViewControlled(generator, boundIds), ISmartComponentListener(title), mName(title), mSourceParamId(sourceId), mUseDataBlocks(useDataBlocks),
      mBlocks(std::move(blocks)), mIfDestEquals(ifDestEquals), mDestOffset(destOffset)
{
}

std::unique_ptr<DataDispatcher> DataDispatcher::Create(const void* node, const std::string& title,
                                                       DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const std::uint32_t source = RequireParamId(element, title, "param", title, context);
    const bool useDataBlocks = HasChildElement(element);
    std::vector<DataBlock> blocks;
    if (useDataBlocks)
        blocks = ReadDataBlocks(element, title, context);
    else
        blocks.push_back({RequireParamId(element, title, "forward_to", XMLUtils::NameOf(element), context), 4, 1});

    std::vector<std::uint32_t> bound{source};
    for (const DataBlock& block : blocks)
        if (block.paramId != ActionLogic::kSkippedBlock)
            bound.push_back(block.paramId);
    const float ifDestEquals = PlainFloat(element, "if_dest_equals", -1.0F);
    const float destOffset = PlainFloat(element, "dest_offset", 0.0F);
    auto dispatcher = std::make_unique<DataDispatcher>(title, context.mGenerator, bound, source, useDataBlocks,
                                                       std::move(blocks), ifDestEquals, destOffset);
    if (const auto* build = element->first_attribute("build_data_when_children_changed"))
        dispatcher->SetBuildDataWhenChildrenChanged(
            xml_tools::ParseBool(XMLUtils::ValueOf(build), title, "build_data_when_children_changed"));
    return dispatcher;
}

void DataDispatcher::OnParamChanged(std::uint32_t id)
{
    // Every write below reports back through this binding; the echo is not a change.
    if (mUpdating)
        return;
    mUpdating = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{mUpdating};

    if (id == mSourceParamId)
        mUseDataBlocks ? SplitSource() : CopySource();
    else if (mUseDataBlocks && mBuildDataWhenChildrenChanged)
        UpdateViewWhenChildrenChange();
}

void DataDispatcher::SplitSource()
{
    const auto data = GetParameterController(mSourceParamId).GetDataValue();
    mBuffer.assign(data.begin(), data.end());
    Targets targets(*this);
    if (!ActionLogic::SplitDataBlocks(mBuffer, mBlocks, targets))
        CLog::Instance()->LogWithLocation("parameters", CLog::kError, kFileName, __LINE__, "UpdateViewFromModel",
                                          kBlockError);
}

void DataDispatcher::CopySource()
{
    const std::uint32_t targetId = mBlocks.front().paramId;
    const auto& target = GetParameterController(targetId);
    const auto& source = GetParameterController(mSourceParamId);
    ActionLogic::ForwardCopyState state;
    state.targetDiscrete = target.GetItemCount() > 0;
    state.targetItemCount = target.GetItemCount();
    state.targetItemIndex = target.GetItemIndex();
    state.targetValue = target.GetNormalizedValue();
    state.sourceItemIndex = source.GetItemIndex();
    state.sourceValue = source.GetNormalizedValue();
    state.ifDestEquals = mIfDestEquals;
    state.destOffset = mDestOffset;
    if (const auto value = ActionLogic::ForwardCopyValue(state))
        SetParamNormalizedValue(targetId, false, *value);
}

void DataDispatcher::UpdateViewWhenChildrenChange()
{
    mBuffer.assign(GetParameterController(mSourceParamId).GetDataValue().size(), 0);
    Targets targets(*this);
    if (!ActionLogic::BuildDataFromBlocks(mBlocks, targets, mBuffer))
        CLog::Instance()->LogWithLocation("parameters", CLog::kError, kFileName, __LINE__,
                                          "UpdateViewWhenChildrenChange", kBlockError);
    SetParamData(mSourceParamId, mBuffer, false);
}

} // namespace Quorvel::JuceQuorvelLib
