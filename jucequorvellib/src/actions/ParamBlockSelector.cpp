#include "jucequorvellib/src/actions/ParamBlockSelector.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/actions/BlockPatternReader.h"

#include <algorithm>
#include <climits>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

constexpr const char* kSource = "jucequorvellib/src/actions/ParamBlockSelector";
constexpr const char* kBlockStart = "block-start-param";

[[noreturn]] void Fail(const std::string& message, int line)
{
    throw CException(message, kSource, line);
}

std::vector<std::string> SplitAtCommas(const std::string& text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            return pieces;
        start = comma + 1;
    }
}

bool BoolOf(const XmlNode* node, const char* name, DeclarativeUI::BuildContext& context)
{
    const auto* attribute = node->first_attribute(name);
    return attribute != nullptr &&
           ResolveBoolAttribute(XMLUtils::ValueOf(attribute), XMLUtils::NameOf(node), name, context.mDoubleConstants);
}

} // namespace

ParamBlockSelector::ParamBlockSelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                       std::uint32_t selectorId, Settings settings)
    : ISmartComponentListener(title),
      IViewControlled(generator, selectorId == DeclarativeUI::kNoParamId ? std::vector<std::uint32_t>{}
                                                                         : std::vector<std::uint32_t>{selectorId}),
      mSettings(std::move(settings)),
      mGenerator(generator)
{
    if (selectorId == DeclarativeUI::kNoParamId)
        Init({}); // refuses a selector without parameter with the binding's own message
    const std::int64_t items = GetParameterControllerByIndex(0).GetItemCount();
    for (const auto& block : mSettings.blocks)
        if (block.size * items > INT_MAX || block.size * items < 0)
            Fail(title + ": Block size is way too big, there must be a problem in the parameters you gave.", __LINE__);
    RegisterSignal("BlockUpdated", e_void_void, &mBlockUpdated);
    RegisterSignal("BlockUpdating", e_void_int, &mBlockUpdating);
}

std::unique_ptr<ParamBlockSelector> ParamBlockSelector::Create(const void* node, const std::string& title,
                                                               DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    const int startValue = XMLUtils::GetIntAttribute("start-value", element, nullptr, 1, context.mDoubleConstants, INT_MAX);
    if (startValue < 0)
        Fail(title + ": invalid start value.", __LINE__);
    if (startValue > 8)
        Fail(title + ": can't have a start value greater than 8 (the code needs to be changed).", __LINE__);
    Settings settings;
    BlockPatternReader reader(title, context, "param_block_selector", static_cast<char>('0' + startValue),
                              static_cast<char>('0' + startValue + 1), kSource);
    const auto measure = [&](const std::string& pattern) {
        const auto read = reader.Read(pattern, true);
        return ActionLogic::ParamBlock{read.first, read.size};
    };
    for (const auto* attribute = element->first_attribute(kBlockStart); attribute != nullptr;
         attribute = attribute->next_attribute(kBlockStart))
        for (const std::string& pattern : SplitAtCommas(std::string(XMLUtils::ValueOf(attribute))))
            settings.blocks.push_back(measure(pattern));
    for (const XmlNode* child = element->first_node("block"); child != nullptr; child = child->next_sibling("block")) {
        const auto* attribute = child->first_attribute(kBlockStart);
        RequireAttribute(attribute, kSource, __LINE__, kBlockStart, title);
        settings.blocks.push_back(measure(std::string(XMLUtils::ValueOf(attribute))));
    }
    if (settings.blocks.empty())
        Fail(title + ": param_block_selector needs at least one " + kBlockStart + " attribute.", __LINE__);
    settings.firstItemNone = BoolOf(element, "param-first-item-none", context);
    settings.ignoreOutside = BoolOf(element, "ignore-params-outside-block-range", context);
    auto selector = std::make_unique<ParamBlockSelector>(title, context.mGenerator, parameters.id, std::move(settings));
    const int maxBlock = XMLUtils::GetIntAttribute("max-block", element, nullptr, 0, context.mDoubleConstants, INT_MAX);
    if (maxBlock > 0)
        selector->mMaxIndex = maxBlock - 1;
    DeclarativeUI::UIBuilderUtils::PreprocessNode(element, context, "", [&](XmlNode* child) {
        const auto tag = XMLUtils::NameOf(child);
        if (tag != "smartcomponent" && tag != "action")
            return;
        const auto* titleAttribute = child->first_attribute("title");
        RequireAttribute(titleAttribute, kSource, __LINE__, "title", title);
        const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(titleAttribute)));
        if (tag == "action") {
            Slots* slots = nullptr;
            if (!lookup.FindActionSlots(name, slots))
                Fail(title + ": action " + name + " not found.", __LINE__);
            auto* binding = dynamic_cast<DeclarativeUI::IViewControlled*>(slots);
            if (binding == nullptr)
                Fail(title + ": action \"" + name + "\" is not a IViewControlled.", __LINE__);
            if (child->first_attribute("include-children") != nullptr)
                Fail(title + ": include-children is not accepted on actions.", __LINE__);
            selector->AddTarget(name, *binding, nullptr);
            return;
        }
        SmartComponent* component = lookup.FindComponent(name);
        if (component == nullptr)
            Fail(title + ": smartcomponent " + name + " not found.", __LINE__);
        const bool includeChildren = BoolOf(child, "include-children", context);
        auto* binding = dynamic_cast<DeclarativeUI::IViewControlled*>(component);
        if (!includeChildren && binding == nullptr)
            Fail(title + ": if include-children is false, smartcomponent \"" + name + "\" must be a IViewControlled.",
                 __LINE__);
        if (binding != nullptr)
            selector->AddTarget(name, *binding, component);
        std::vector<std::string> exclude;
        for (const auto* attribute = child->first_attribute("exclude"); attribute != nullptr;
             attribute = attribute->next_attribute("exclude"))
            for (const std::string& piece :
                 SplitAtCommas(context.SubstituteConstants(std::string(XMLUtils::ValueOf(attribute)))))
                exclude.push_back(context.SubstituteConstants(piece));
        if (includeChildren)
            selector->AddChildrenTargets(*component, exclude);
        else if (!exclude.empty())
            Fail(title + ": exclude is accepted only if include-children is true", __LINE__);
    }, 0);
    return selector;
}

std::string ParamBlockSelector::NameOfParam(std::int64_t id) const
{
    if (id < 0 || mGenerator == nullptr)
        return {};
    auto controller = mGenerator->CreateParameterController(static_cast<std::uint32_t>(id), nullptr, nullptr);
    return controller != nullptr ? controller->GetParamName() : std::string();
}

std::string ParamBlockSelector::DescribeBlock(const ActionLogic::ParamBlock& block) const
{
    return "between " + NameOfParam(block.start) + " (id " + std::to_string(block.start) + ") and " +
           NameOfParam(block.start + block.size) + " (id " + std::to_string(block.start + block.size) + ").\n";
}

std::string ParamBlockSelector::DescribeBlocks() const
{
    std::string text;
    for (std::size_t i = 0; i < mSettings.blocks.size(); ++i)
        text += (i == 0 ? "" : "  or ") + DescribeBlock(mSettings.blocks[i]);
    return text;
}

void ParamBlockSelector::AddTarget(const std::string& name, DeclarativeUI::IViewControlled& binding,
                                   SmartComponent* component)
{
    BlockTarget target{&binding, component, {}, {}};
    for (const auto& entry : binding.GetEntries()) {
        int block = -1;
        if (entry.id != DeclarativeUI::kNoParamId) {
            bool overlap = false;
            block = ActionLogic::FindContainingBlock(mSettings.blocks, entry.id, overlap);
            if (overlap)
                Fail(mName + ": blocks managed by the same param_block_selector can't overlap !", __LINE__);
            if (block < 0 && !mSettings.ignoreOutside)
                Fail("ParamBlockSelector '" + mName + "': Bad parameter in target \"" + name + "\":\n  Got param " +
                         binding.GetParamName(entry.id) + " (id " + std::to_string(entry.id) +
                         ").\n  But expected a param " + DescribeBlocks() + "  You might want to add \"" + name +
                         "\" to the exclude list, or check the block-start-param attributes.\n",
                     __LINE__);
        }
        target.blocks.push_back(block);
        target.inBlock.push_back(block >= 0);
    }
    if (component != nullptr)
        component->AddListener(this);
    mTargets.push_back(std::move(target));
}

void ParamBlockSelector::AddChildrenTargets(SmartComponent& component, const std::vector<std::string>& exclude)
{
    for (auto& child : component.GetNamedChildren()) {
        if (child.child == nullptr || std::find(exclude.begin(), exclude.end(), child.name) != exclude.end())
            continue;
        if (auto* binding = dynamic_cast<DeclarativeUI::IViewControlled*>(child.child.get()))
            AddTarget(child.name, *binding, child.child.get());
        AddChildrenTargets(*child.child, exclude);
    }
}

void ParamBlockSelector::OnParamChanged(std::uint32_t id)
{
    if (GetEntries().empty() || id != GetEntries().front().id)
        return;
    const auto index = ActionLogic::SelectedBlockIndex(GetParameterControllerByIndex(0).GetItemIndex(),
                                                       mSettings.firstItemNone, mMaxIndex, mCurrentIndex);
    if (index)
        SelectBlockIndex(*index);
}

void ParamBlockSelector::SelectBlockIndex(int index)
{
    mBlockUpdating(1);
    for (BlockTarget& target : mTargets) {
        auto& entries = target.binding->GetEntries();
        const auto shiftOf = [&](std::size_t m) -> std::int64_t {
            if (m >= target.blocks.size() || entries[m].id == DeclarativeUI::kNoParamId)
                return 0;
            // A shift that would leave the id range leaves the entry where it is.
            return ActionLogic::BlockShift(mSettings.blocks, target.blocks[m], mCurrentIndex, index, entries[m].id)
                .value_or(0);
        };
        if (mSettings.ignoreOutside) {
            for (std::size_t m = 0; m < entries.size(); ++m)
                if (m < target.inBlock.size() && target.inBlock[m])
                    target.binding->SetParamIdAt(static_cast<int>(m),
                                                 static_cast<std::uint32_t>(entries[m].id + shiftOf(m)), false);
            target.binding->RefreshParamControllers();
        } else {
            target.binding->OffsetParamIdsBy([&](int m) { return static_cast<int>(shiftOf(static_cast<std::size_t>(m))); });
        }
    }
    mCurrentIndex = index;
    mBlockUpdating(0);
    mBlockUpdated();
}

void ParamBlockSelector::onAllGUILoaded()
{
    // The envelope editors re-read their points around a block change.
    for (const BlockTarget& target : mTargets)
        if (target.component != nullptr)
            if (auto* slot = target.component->FindSlot<void(int)>("UpdatingParamBlock"))
                mBlockUpdating.connect(*slot);
}

void ParamBlockSelector::onSmartComponentDestroyed(SmartComponent* component)
{
    std::erase_if(mTargets, [component](const BlockTarget& target) { return target.component == component; });
}

} // namespace Quorvel::JuceQuorvelLib
