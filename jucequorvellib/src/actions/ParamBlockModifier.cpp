#include "jucequorvellib/src/actions/ParamBlockModifier.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/stlutils/ConstantReferences.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/actions/BlockPatternReader.h"

#include <algorithm>
#include <climits>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;
using ActionLogic::BlockGroup;
using ActionLogic::ModifierBlock;

namespace {

constexpr const char* kSource = "jucequorvellib/src/actions/ParamBlockModifier";
constexpr const char* kBlockStart = "block-start-param";

// The pieces between commas; a trailing comma adds no piece.
std::vector<std::string> Patterns(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            if (start < text.size() || pieces.empty())
                pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// The patterns as read, with the text an ignore list names them by.
struct ReadPatterns
{
    std::vector<ModifierBlock> blocks;
    std::vector<std::string> texts;
};

void ReadIgnoreList(const XmlNode* child, bool copy, const std::string& title, DeclarativeUI::BuildContext& context,
                    BlockPatternReader& reader, char firstIndex, ReadPatterns& patterns)
{
    const auto* attribute = child->first_attribute(kBlockStart);
    RequireAttribute(attribute, kSource, __LINE__, kBlockStart);
    const std::string expanded = context.mReferenceSyntax
                                     ? ReplaceKnownConstantReferences(XMLUtils::ValueOf(attribute), context.mStringConstants)
                                     : ResolveConstant(XMLUtils::ValueOf(attribute), context.mStringConstants);
    const auto found = std::find(patterns.texts.begin(), patterns.texts.end(), expanded);
    if (found == patterns.texts.end())
        throw CException(expanded + " is not a valid param name", kSource, __LINE__);
    ModifierBlock& block = patterns.blocks[static_cast<std::size_t>(found - patterns.texts.begin())];
    auto& list = copy ? block.copyIgnore : block.swapIgnore;
    for (const XmlNode* entry = child->first_node("multiple_params"); entry != nullptr;
         entry = entry->next_sibling("multiple_params")) {
        const auto* param = entry->first_attribute("param");
        RequireAttribute(param, kSource, __LINE__, "param");
        // The names are those of the first block.
        const std::string name = reader.Resolve(std::string(XMLUtils::ValueOf(param)), std::string(1, firstIndex));
        bool internal = false;
        list.push_back(DeclarativeUI::ResolveParamName(title, context, name, internal));
    }
    if (list.empty())
        throw CException("No parameters found to add to the list of parameters to ignore", kSource, __LINE__);
    std::sort(list.begin(), list.end());
}

} // namespace

ParamBlockModifier::ParamBlockModifier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                       std::vector<std::uint32_t>&& ids, std::vector<BlockGroup>&& groups)
    : ISmartComponentListener(title), IViewControlled(generator, ids), mGroups(std::move(groups)), mHasSeveralGroups(mGroups.size() >= 2)
{
    RegisterSlot<void(int)>("ResetBlock", e_void_int, [this](int index) { ResetBlock(index); });
    RegisterSlot<void(int, int)>("CutPasteBlock", e_void_int_int, [this](int s, int d) { PasteBlock(s, d, true); });
    RegisterSlot<void(int, int)>("CopyPasteBlock", e_void_int_int, [this](int s, int d) { PasteBlock(s, d, false); });
    RegisterSlot<void(int, int)>("SwapBlock", e_void_int_int, [this](int l, int r) { SwapBlock(l, r); });
}

std::unique_ptr<ParamBlockModifier> ParamBlockModifier::Create(const void* node, const std::string& title,
                                                               DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    XmlNode* style = DeclarativeUI::UIBuilderUtils::GetStyleOf(context, element);
    const int startValue = XMLUtils::GetIntAttribute("start-value", element, nullptr, 1, context.mDoubleConstants, INT_MAX);
    bool alphabetical = false;
    if (const auto* flag = element->first_attribute("use-alphabetical-index"))
        alphabetical = ResolveBoolAttribute(XMLUtils::ValueOf(flag), XMLUtils::NameOf(element), "use-alphabetical-index",
                                            context.mDoubleConstants);
    if (startValue < 0)
        throw CException(title + ": invalid start value.", kSource, __LINE__);
    if (startValue > 8 && !alphabetical)
        throw CException(title + ": can't have a start value greater than 8 (the code needs to be changed).", kSource,
                         __LINE__);
    const auto* blockSizeAttribute = XMLUtils::FindAttribute("block-size", element, style);
    const bool checkFirst = blockSizeAttribute == nullptr;
    const char firstIndex = alphabetical ? 'A' : static_cast<char>('0' + startValue);
    const char secondIndex = alphabetical ? 'B' : static_cast<char>('0' + startValue + 1);
    BlockPatternReader reader(title, context, "param_block_modifier", firstIndex, secondIndex, kSource);
    ReadPatterns patterns;
    const auto readPattern = [&](const std::string& text) {
        const auto read = reader.Read(text, checkFirst);
        patterns.blocks.push_back({read.first, read.size, {}, {}});
        patterns.texts.push_back(read.expanded);
    };
    for (const auto* attribute = element->first_attribute(kBlockStart); attribute != nullptr;
         attribute = attribute->next_attribute(kBlockStart))
        for (const std::string& piece : Patterns(XMLUtils::ValueOf(attribute)))
            readPattern(piece);
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        const auto tag = XMLUtils::NameOf(child);
        if (tag == "block") {
            const auto* attribute = child->first_attribute(kBlockStart);
            RequireAttribute(attribute, kSource, __LINE__, kBlockStart, title);
            readPattern(std::string(XMLUtils::ValueOf(attribute)));
        } else if (tag == "copy_ignore" || tag == "swap_ignore") {
            ReadIgnoreList(child, tag == "copy_ignore", title, context, reader, firstIndex, patterns);
        }
    }
    if (patterns.blocks.empty())
        throw CException(title + ": param_block_modifier needs at least one " + kBlockStart + " attribute.", kSource,
                         __LINE__);
    const int maxBlock = XMLUtils::GetRequiredIntAttribute("max-block", element, nullptr, context.mDoubleConstants);
    int blockSize = -1;
    if (blockSizeAttribute != nullptr) {
        blockSize = static_cast<int>(ArithmeticExpression(XMLUtils::ValueOf(blockSizeAttribute)).Evaluate(context.mDoubleConstants));
        // Below -1 the slots would touch nothing while the binding holds whole blocks.
        if (blockSize < -1)
            throw CException(title + ": param_block_modifier block-size can't be below -1", kSource, __LINE__);
    }
    std::vector<BlockGroup> groups;
    DeclarativeUI::UIBuilderUtils::PreprocessNode(element, context, "group", [&](XmlNode* groupNode) {
        BlockGroup group;
        for (std::size_t n = 1;; ++n) {
            const std::string value =
                XMLUtils::GetStringAttribute(context, "first-param-block-" + std::to_string(n), groupNode, style);
            // Starts past the patterns have no pattern to follow.
            if (value.empty() || n > patterns.blocks.size())
                break;
            bool internal = false;
            const std::uint32_t first = DeclarativeUI::ResolveParamName(title, context, value, internal);
            ModifierBlock block = patterns.blocks[n - 1];
            const std::uint32_t delta = first - block.first;
            for (auto* list : {&block.copyIgnore, &block.swapIgnore})
                for (std::uint32_t& id : *list)
                    id += delta;
            block.first = first;
            group.push_back(std::move(block));
        }
        groups.push_back(std::move(group));
    }, 0);
    if (groups.empty())
        groups.push_back(patterns.blocks);
    if (blockSize >= 0)
        for (const ModifierBlock& block : patterns.blocks)
            if (block.size < static_cast<std::uint32_t>(blockSize))
                throw CException(title + ": param_block_modifier block-size is greater than the size of the block", kSource,
                                 __LINE__);
    auto ids = ActionLogic::ModifierParamIds(groups, maxBlock, blockSize);
    auto modifier = std::make_unique<ParamBlockModifier>(title, context.mGenerator, std::move(ids), std::move(groups));
    if (maxBlock > 0)
        modifier->mMaxIndex = maxBlock - 1;
    modifier->mBlockSize = blockSize;
    return modifier;
}

bool ParamBlockModifier::RegisterSignalImpl(std::string_view name)
{
    std::unique_ptr<boost::signals2::signal<void()>>* member = nullptr;
    if (name == "BeforePaste")
        member = &mBeforePaste;
    else if (name == "AfterPaste")
        member = &mAfterPaste;
    else if (name == "BeforeSwap")
        member = &mBeforeSwap;
    else if (name == "AfterSwap")
        member = &mAfterSwap;
    else
        return false;
    *member = std::make_unique<boost::signals2::signal<void()>>();
    RegisterSignal(name, e_void_void, member->get());
    return true;
}

void ParamBlockModifier::Emit(const std::unique_ptr<boost::signals2::signal<void()>>& signal)
{
    if (signal != nullptr)
        (*signal)();
}

bool ParamBlockModifier::CheckIndex(int index) const
{
    if (index >= 0 && index <= mMaxIndex)
        return true;
    CLog::Instance()->Log("gui", CLog::kError, "Trying to reset slot: ", index, " whereas mMaxIndex=", mMaxIndex);
    return false;
}

std::optional<ActionLogic::BlockAddress> ParamBlockModifier::Address(int index) const
{
    auto address = ActionLogic::AddressBlocks(mGroups, index);
    // More block positions than groups: the index passes the check but names nothing.
    if (!address)
        CLog::Instance()->Log("gui", CLog::kError, "ParamBlockModifier ", mName, ": no group ", index, " (",
                              mGroups.size(), " groups)");
    return address;
}

void ParamBlockModifier::Reset(std::uint32_t id)
{
    auto& controller = GetParameterController(id);
    if (!controller.IsResetable())
        return;
    if (controller.IsData())
        controller.SetDataFromGui({}, true);
    else
        controller.SetValueFromGui(true, controller.GetDefaultValue());
}

void ParamBlockModifier::ResetBlock(int index)
{
    if (!CheckIndex(index))
        return;
    const auto address = Address(index);
    if (!address)
        return;
    for (const auto& pair : ActionLogic::AddressedIds(*address, mBlockSize))
        Reset(pair.left);
}

void ParamBlockModifier::PasteBlock(int source, int destination, bool cut)
{
    if (!CheckIndex(source) || !CheckIndex(destination))
        return;
    if (source == destination) {
        CLog::Instance()->Log("gui", CLog::kError, "inSrcIdx: ", source, "must be different than inDestIdx:", destination);
        return;
    }
    const auto from = Address(source);
    const auto to = Address(destination);
    if (!from || !to)
        return;
    if (!cut)
        Emit(mBeforePaste);
    std::vector<std::uint8_t> bytes;
    for (const auto& pair : ActionLogic::PairBlocks(*from, *to, mBlockSize)) {
        auto& controller = GetParameterController(pair.left);
        if (!ActionLogic::IsIgnored((*from->group)[pair.pattern].copyIgnore, pair.firstBlockId)) {
            auto& target = GetParameterController(pair.right);
            if (controller.IsData()) {
                const auto data = controller.GetDataValue();
                bytes.assign(data.begin(), data.end());
                target.SetDataFromGui(bytes, true);
            } else {
                target.SetValueFromGui(true, controller.GetNormalizedValue());
            }
        }
        if (cut)
            Reset(pair.left);
    }
    if (!cut)
        Emit(mAfterPaste);
}

void ParamBlockModifier::SwapBlock(int left, int right)
{
    if (!CheckIndex(left) || !CheckIndex(right))
        return;
    if (left == right) {
        CLog::Instance()->Log("gui", CLog::kError, "inLIdx: ", left, "must be different than inRIdx:", right);
        return;
    }
    const auto l = Address(left);
    const auto r = Address(right);
    if (!l || !r)
        return;
    Emit(mBeforeSwap);
    const auto pairs = ActionLogic::PairBlocks(*l, *r, mBlockSize);
    std::vector<std::pair<std::uint32_t, float>> values;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> data;
    // Block by block, every value is read before any is written.
    for (std::size_t begin = 0; begin < pairs.size();) {
        std::size_t end = begin;
        while (end < pairs.size() && pairs[end].pattern == pairs[begin].pattern)
            ++end;
        values.clear();
        data.clear();
        values.reserve(2 * (end - begin));
        for (std::size_t k = begin; k < end; ++k) {
            const auto& pair = pairs[k];
            if (ActionLogic::IsIgnored((*l->group)[pair.pattern].swapIgnore, pair.firstBlockId))
                continue;
            const auto& leftController = GetParameterController(pair.left);
            const auto& rightController = GetParameterController(pair.right);
            if (leftController.IsData()) {
                const auto leftBytes = leftController.GetDataValue();
                const auto rightBytes = rightController.GetDataValue();
                data.emplace_back(pair.right, std::vector<std::uint8_t>(leftBytes.begin(), leftBytes.end()));
                data.emplace_back(pair.left, std::vector<std::uint8_t>(rightBytes.begin(), rightBytes.end()));
            } else {
                values.emplace_back(pair.right, leftController.GetNormalizedValue());
                values.emplace_back(pair.left, rightController.GetNormalizedValue());
            }
        }
        for (const auto& [id, value] : values)
            GetParameterController(id).SetValueFromGui(false, value);
        for (const auto& [id, bytes] : data)
            GetParameterController(id).SetDataFromGui(bytes, false);
        begin = end;
    }
    Emit(mAfterSwap);
}

} // namespace Quorvel::JuceQuorvelLib
