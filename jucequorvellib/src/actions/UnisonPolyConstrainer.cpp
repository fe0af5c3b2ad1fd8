#include "jucequorvellib/src/actions/UnisonPolyConstrainer.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "jucequorvellib/src/actions/core/DiscreteSteps.h"
#include "jucequorvellib/src/actions/core/UnisonBudget.h"

#include <algorithm>
#include <charconv>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

constexpr const char* kSource = "jucequorvellib/src/actions/UnisonPolyConstrainer";

bool ToInteger(const std::string& text, int& value)
{
    const auto* end = text.data() + text.size();
    const auto [rest, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && rest == end;
}

} // namespace

UnisonPolyConstrainer::UnisonPolyConstrainer(const std::string& title,
                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                             const std::vector<std::uint32_t>& ids)
    : ISmartComponentListener(title), IViewControlled(generator, ids), mParams(ids), mGenerator(generator)
{
    RegisterSignal("DisableItem", e_void_int_int, &mDisableItem);
}

std::unique_ptr<UnisonPolyConstrainer> UnisonPolyConstrainer::Create(const void* node, const std::string& title,
                                                                     DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    // Every reaction reads the four roles: a shorter list would be read past its end.
    if (parameters.ids.size() < 4)
        throw CException("[UnisonPolyConstrainer] Needs four parameters: poly mode, unison voices, poly voices and "
                         "unison switch.",
                         kSource, __LINE__);
    auto action = std::make_unique<UnisonPolyConstrainer>(title, context.mGenerator, parameters.ids);
    const auto& unison = action->GetParameterController(parameters.ids[kUnisonVoices]);
    if (!unison.IsStepped())
        throw CException("[UnisonPolyConstrainer] Unison voices parameter must be discrete.", kSource, __LINE__);
    const auto names = unison.GetItems();
    if (static_cast<int>(names.size()) != unison.GetItemCount())
        throw CException("[UnisonPolyConstrainer] Unison voices list must have as many elements as unison voices "
                         "parameters discrete values.",
                         kSource, __LINE__);
    for (const std::string& name : names) {
        int voices = 0;
        if (!ToInteger(name, voices))
            throw CException("[UnisonPolyConstrainer] Error converting unison voices parameter list to number, ensure "
                             "strings can be cast to integers.",
                             kSource, __LINE__);
        action->mUnisonVoicesList.push_back(voices);
    }
    if (const auto* invert = element->first_attribute("invert-poly-mode"))
        action->mInvertPolyMode = ResolveBoolAttribute(XMLUtils::ValueOf(invert), XMLUtils::NameOf(element),
                                                       "invert-poly-mode", context.mDoubleConstants);
    if (const auto* list = element->first_attribute("poly-voices"))
        action->mPolyVoicesList = ActionLogic::ParsePolyVoices(XMLUtils::ValueOf(list));
    return action;
}

bool UnisonPolyConstrainer::IsApplyingState() const
{
    IPresetManager* manager = mGenerator != nullptr ? mGenerator->GetPresetManager() : nullptr;
    return manager != nullptr && manager->IsControllerPresetLoading();
}

void UnisonPolyConstrainer::WritePolyVoices(int item)
{
    GetParameterController(mParams[kPolyVoices])
        .SetValueFromGui(false, ActionLogic::ItemValue(item, static_cast<int>(mPolyVoicesList.size())));
}

void UnisonPolyConstrainer::OnParamChanged(std::uint32_t id)
{
    bool fromUnison = false;
    const auto& controller = GetParameterController(id);
    if (id == mParams[kPolyMode]) {
        const float value = controller.GetNormalizedValue();
        mPolyOn = mInvertPolyMode ? value < 0.5F : value > 0.0F;
    } else if (id == mParams[kPolyVoices]) {
        const int step = controller.GetItemIndex();
        if (step >= 0 && static_cast<std::size_t>(step) < mPolyVoicesList.size()) {
            mPolyVoices = mRememberedPolyVoices = mPolyVoicesList[static_cast<std::size_t>(step)];
            mWaitingForPolyVoices = false;
        }
    } else if (id == mParams[kUnisonVoices] || id == mParams[kUnisonSwitch]) {
        const bool busy = IsApplyingState();
        if (id == mParams[kUnisonVoices]) {
            const int step = controller.GetItemIndex();
            if (step >= 0 && static_cast<std::size_t>(step) < mUnisonVoicesList.size())
                mUnisonVoices = mUnisonVoicesList[static_cast<std::size_t>(step)];
            mUnisonOn = mUnisonVoices != 1;
        } else {
            mUnisonOn = controller.GetNormalizedValue() > 0.5F;
        }
        fromUnison = !busy;
        if (!mUnisonOn && !busy && !mWaitingForPolyVoices && mPolyVoices != mRememberedPolyVoices &&
            !mPolyVoicesList.empty()) {
            mPolyVoices = mRememberedPolyVoices;
            const auto found = std::find(mPolyVoicesList.begin(), mPolyVoicesList.end(), mRememberedPolyVoices);
            WritePolyVoices(found == mPolyVoicesList.end() ? static_cast<int>(mPolyVoicesList.size()) - 1
                                                           : static_cast<int>(found - mPolyVoicesList.begin()));
        }
    }
    if (IsApplyingState())
        return;
    if (mPolyOn || fromUnison)
        Constrain();
}

void UnisonPolyConstrainer::Constrain()
{
    const auto constraint = ActionLogic::ConstrainPolyVoices(mPolyVoicesList, mUnisonVoices);
    if (!constraint) {
        // No budget to divide: an empty list or a unison voice count of 0 or less.
        CLog::Instance()->Log("gui", CLog::kError, "[UnisonPolyConstrainer] ", mName, ": no voice budget for ",
                              mUnisonVoices, " unison voices and ", mPolyVoicesList.size(), " poly voice counts");
        return;
    }
    if (mUnisonOn && mPolyVoices > constraint->allowed) {
        mRememberedPolyVoices = mPolyVoices;
        mPolyVoices = constraint->allowed;
        WritePolyVoices(constraint->item);
    }
    for (int item = 0; item < static_cast<int>(mPolyVoicesList.size()); ++item)
        mDisableItem(item, mUnisonOn && item > constraint->item ? 1 : 0);
}

} // namespace Quorvel::JuceQuorvelLib
