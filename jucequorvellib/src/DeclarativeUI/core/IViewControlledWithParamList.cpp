#include "jucequorvellib/src/DeclarativeUI/core/IViewControlledWithParamList.h"

#include "basictools/CException.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

void IViewControlledWithParamList::OnParamIdChanged(int index, std::uint32_t id)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mParamIds.size())
        mParamIds[static_cast<std::size_t>(index)] = id;
}

void IViewControlledWithParamList::ResolveParamList(std::vector<std::uint32_t>& result,
                                                    const IControlledComponent* component, std::size_t roleCount,
                                                    const ParamListDescription& description,
                                                    const std::vector<std::uint32_t>& ids,
                                                    const std::vector<std::string>& titles)
{
    const std::string name = component != nullptr ? component->GetComponentName() : "IViewControlledWithParamList";
    const std::vector<std::string>& roles = description.roleNames;
    if (roleCount != roles.size())
        throw CException(name + " : param count and param name incompatible", "IViewControlledWithParamList",
                         __LINE__);
    result.assign(roleCount, kNoParamId);
    for (std::size_t i = 0; i < titles.size() && i < ids.size(); ++i) {
        const auto role = std::find(roles.begin(), roles.end(), titles[i]);
        if (role == roles.end())
            throw CException(name + " : unsupported parameter " + titles[i], "IViewControlledWithParamList", __LINE__);
        result[static_cast<std::size_t>(role - roles.begin())] = ids[i];
    }
}

void IViewControlledWithParamList::CheckRequiredParam(const std::string& text, std::size_t roleIndex) const
{
    if (roleIndex >= mParamIds.size() || mParamIds[roleIndex] == kNoParamId)
        throw CException(text + ": Missing required parameter .", "IViewControlledWithParamList", __LINE__);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
