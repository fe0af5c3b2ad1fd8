#include "jucequorvellib/src/actions/ViewLinkedGroup.h"

#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

ViewLinkedGroup::ViewLinkedGroup(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<std::uint32_t>& ids)
    : ISmartComponentListener(title), IViewControlled(generator, ids)
{
    for (std::uint32_t id : ids)
        mLinks.emplace_back(id, 0);
    RegisterSlot<void(int, int)>("ChangeGroupValue", e_void_int_int, [this](int index, int group) {
        if (index >= 0 && static_cast<std::size_t>(index) < mLinks.size())
            mLinks[static_cast<std::size_t>(index)].second = group;
    });
    RegisterSlot<void(int)>("SuspendLinks", e_void_int, [this](int on) { mSuspended = on > 0; });
}

std::unique_ptr<ViewLinkedGroup> ViewLinkedGroup::Create(const void* node, const std::string& title,
                                                         DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    auto action = std::make_unique<ViewLinkedGroup>(title, context.mGenerator, parameters.ids);
    if (const auto* mode = element->first_attribute("mode"); mode != nullptr && XMLUtils::ValueOf(mode) == "offset")
        action->SetMode(Mode::Offset);
    if (const auto* key = element->first_attribute("suspend-link")) {
        const auto value = XMLUtils::ValueOf(key);
        action->mSuspendKey = value == "alt"       ? SuspendKey::Alt
                              : value == "ctrlcmd" ? SuspendKey::CtrlCmd
                              : value == "shift"   ? SuspendKey::Shift
                                                   : SuspendKey::None;
    }
    return action;
}

void ViewLinkedGroup::SetMode(Mode mode)
{
    mMode = mode;
    mLastValues.clear();
    if (mode == Mode::Offset)
        for (const auto& [id, group] : mLinks)
            mLastValues.emplace_back(id, GetParameterController(id).GetNormalizedValue());
}

bool ViewLinkedGroup::IsSuspendKeyHeld() const
{
    const juce::ModifierKeys keys = mModifiers();
    switch (mSuspendKey) {
    case SuspendKey::Alt:
        return keys.isAltDown();
    case SuspendKey::CtrlCmd:
        return keys.isCommandDown();
    case SuspendKey::Shift:
        return keys.isShiftDown();
    case SuspendKey::None:
        break;
    }
    return false;
}

void ViewLinkedGroup::OnParamChanged(std::uint32_t id)
{
    if (mUpdating)
        return;
    mUpdating = true;
    const auto link = std::find_if(mLinks.begin(), mLinks.end(), [id](const auto& l) { return l.first == id; });
    if (link == mLinks.end()) {
        mUpdating = false;
        return;
    }
    const int group = link->second;
    const float current = GetParameterController(id).GetNormalizedValue();
    float change = 0.0F;
    if (mMode == Mode::Copy) {
        change = current;
    } else {
        const auto last = std::find_if(mLastValues.begin(), mLastValues.end(), [id](const auto& l) { return l.first == id; });
        if (last != mLastValues.end() && last->second != current) {
            change = last->second - current;
            last->second = current;
        }
    }
    if (mSuspended || IsSuspendKeyHeld() || group == 0) {
        mUpdating = false;
        return;
    }
    if (mMode == Mode::Copy) {
        for (const auto& [other, otherGroup] : mLinks) {
            if (otherGroup != group)
                continue;
            auto& controller = GetParameterController(other);
            if (controller.GetNormalizedValue() != change)
                controller.SetValueFromGui(true, change);
        }
    } else if (change != 0.0F && !std::isnan(change)) {
        for (auto& [other, last] : mLastValues) {
            const auto otherLink =
                std::find_if(mLinks.begin(), mLinks.end(), [other = other](const auto& l) { return l.first == other; });
            if (other == id || otherLink == mLinks.end() || otherLink->second != group)
                continue;
            // The last value is not limited: the distance survives a move past either end.
            last -= change;
            GetParameterController(other).SetValueFromGui(true, std::clamp(last, 0.0F, 1.0F));
        }
    }
    mUpdating = false;
}

} // namespace Quorvel::JuceQuorvelLib
