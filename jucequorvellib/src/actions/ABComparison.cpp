#include "jucequorvellib/src/actions/ABComparison.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/Preset/IUndoSystem.h"
#include "jucequorvellib/src/actions/GeneratorUndo.h"

#include <functional>
#include <optional>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

// Whether the comparison takes parameter `id`: it exists, is no meter and no bypass.
bool IsCompared(DeclarativeUI::IParameterControllerGenerator& generator, std::uint32_t id)
{
    const auto controller = generator.CreateParameterController(id, nullptr, nullptr);
    return controller != nullptr && controller->IsNotMeterValue() && !controller->IsBypass();
}

} // namespace

ABComparison::ABComparison(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids)
    : IViewControlled(generator, ids),
      ISmartComponentListener(title),
      mABViewParam(ids.empty() ? DeclarativeUI::kNoParamId : ids.back()),
      mGenerator(generator),
      mAlive(std::make_shared<ABComparison*>(this))
{
    for (std::size_t i = 0; i + 1 < GetEntries().size(); ++i) {
        const auto& entry = GetEntries()[i];
        if (entry.controller == nullptr)
            continue;
        if (entry.controller->IsData())
            mStates.AddData(entry.id);
        else
            mStates.AddFloat(entry.id, 0.0F, entry.controller->GetDefaultValue());
    }
    RegisterSlot<void()>("SwitchStates", e_void_void, [this] { SwitchStates(); });
    RegisterSlot<void()>("DuplicateState", e_void_void, [this] { DuplicateCurrentState(); });
    RegisterSignal("StartSwitchingStates", e_void_int, &mStartSwitching);
}

std::unique_ptr<ABComparison> ABComparison::Create(const void* node, const std::string& title,
                                                   DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    std::optional<std::uint32_t> lastHost;
    std::optional<std::uint32_t> lastInternal;
    std::optional<std::uint32_t> abView;
    // The entries are recognised by the name written in the list.
    std::vector<std::pair<std::string, std::uint32_t>> named;
    const auto add = [&](const rapidxml::xml_attribute<char>* attribute) {
        const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(attribute)));
        bool internal = false;
        named.emplace_back(name, DeclarativeUI::ResolveParamName(title, context, name, internal));
    };
    const std::function<void(const XmlNode*)> walk = [&](const XmlNode* parent) {
        for (const XmlNode* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
            if (XMLUtils::NameOf(child) == "params")
                walk(child);
            else if (XMLUtils::NameOf(child) == "multiple_params")
                if (const auto* param = child->first_attribute("param"))
                    add(param);
        }
    };
    walk(element);
    if (const auto* param = element->first_attribute("param"))
        add(param);
    for (const auto& [name, id] : named) {
        if (name == "LastVSTParam")
            lastHost = id;
        else if (name == "LastInternalParam")
            lastInternal = id;
        else if (name == "ABView")
            abView = id;
    }
    if (!lastHost || !lastInternal || !abView || context.mGenerator == nullptr)
        throw CException("[AB Comparison] last VST, last Internal, AB View, and preset loading params must be defined.",
                         "Create", __LINE__);
    std::vector<std::uint32_t> ids;
    if (*lastHost != DeclarativeUI::kNoParamId)
        for (std::uint32_t id = 0; id <= *lastHost && id < kFirstInternalId; ++id)
            if (IsCompared(*context.mGenerator, id))
                ids.push_back(id);
    if (*lastInternal >= kFirstInternalId && *lastInternal != DeclarativeUI::kNoParamId)
        for (std::uint32_t id = kFirstInternalId; id <= *lastInternal; ++id)
            if (IsCompared(*context.mGenerator, id))
                ids.push_back(id);
    ids.push_back(*abView);
    return std::make_unique<ABComparison>(title, context.mGenerator, ids);
}

void ABComparison::OnParamChanged(std::uint32_t id)
{
    if (mSwitching)
        return;
    if (mStates.CurrentFloats().count(id) != 0)
        mStates.TrackValue(id, GetParameterController(id).GetNormalizedValue());
    else if (mStates.CurrentBlocks().count(id) != 0)
        mStates.TrackData(id, GetParameterController(id).GetDataValue());
}

void ABComparison::onAllGUILoaded()
{
    for (const auto& [id, value] : mStates.CurrentFloats())
        OnParamChanged(id);
    for (const auto& [id, bytes] : mStates.CurrentBlocks())
        OnParamChanged(id);
    DuplicateCurrentState();
}

void ABComparison::Exchange()
{
    mSwitching = true;
    mStartSwitching(1);
    mStates.Exchange([this](std::uint32_t id, float value) { GetParameterController(id).SetValueFromGui(false, value); },
                     [this](std::uint32_t id) { return GetParameterController(id).GetDataValue().size(); },
                     [this](std::uint32_t id, std::span<const std::uint8_t> bytes) {
                         GetParameterController(id).SetDataFromGui(bytes, false);
                     });
    mSwitching = false;
    mStartSwitching(0);
}

void ABComparison::SwitchStates()
{
    IUndoSystem* undo = UndoSystemOf(mGenerator);
    const bool record = undo != nullptr && undo->IsEnabled() && !undo->IsUpdating();
    if (record) {
        const std::weak_ptr<ABComparison*> alive = mAlive;
        const auto switchAndFlip = [alive] {
            const auto self = alive.lock();
            if (!self)
                return false;
            ABComparison& action = **self;
            action.Exchange();
            auto& view = action.GetParameterController(action.mABViewParam);
            view.SetValueFromGui(false, 1.0F - view.GetNormalizedValue());
            return true;
        };
        undo->AddLambdaChange(switchAndFlip, switchAndFlip, "Switch A / B");
        undo->SetEnabled(false);
    }
    Exchange();
    if (record)
        undo->SetEnabled(true);
}

void ABComparison::DuplicateCurrentState()
{
    IUndoSystem* undo = UndoSystemOf(mGenerator);
    if (undo != nullptr && !undo->IsUpdating()) {
        const std::weak_ptr<ABComparison*> alive = mAlive;
        auto saved = std::make_shared<ActionLogic::ABStates::OtherSide>(mStates.SaveOther());
        undo->AddLambdaChange(
            [alive] {
                if (const auto self = alive.lock())
                    (*self)->DuplicateCurrentState();
                return true;
            },
            [alive, saved] {
                if (const auto self = alive.lock())
                    (*self)->mStates.RestoreOther(*saved);
                return true;
            },
            "Duplicate A / B");
    }
    mStates.Duplicate();
}

} // namespace Quorvel::JuceQuorvelLib
