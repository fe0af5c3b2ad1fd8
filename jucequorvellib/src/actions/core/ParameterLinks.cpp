#include "jucequorvellib/src/actions/core/ParameterLinks.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

std::vector<std::string> ComposeNumberedNames(std::string_view prefix, int count, std::string_view suffix)
{
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i)
        names.push_back(std::string(prefix) + std::to_string(i) + std::string(suffix));
    return names;
}

void ParameterLinks::SetStatus(std::uint32_t id, int status, float value)
{
    switch (status) {
    case 3:
        mSource = id;
        mLastSourceValue = value;
        mDiffs.erase(id);
        break;
    case 1:
        mDiffs.try_emplace(id, mLastSourceValue - value);
        break;
    case 0:
        mDiffs.erase(id);
        break;
    default:
        break;
    }
}

void ParameterLinks::OnSourceChanged(std::uint32_t id, float value,
                                     const std::function<float(std::uint32_t)>& currentValue,
                                     const std::function<void(std::uint32_t, float)>& move)
{
    if (!mSource || *mSource != id)
        return;
    const float previous = mLastSourceValue;
    mLastSourceValue = value;
    const float delta = previous == kNoSourceValue ? 0.0F : value - previous;
    for (const auto& [follower, difference] : mDiffs) {
        const float current = currentValue(follower);
        float target = current + delta;
        if (mMode == LinkMode::Absolute)
            target = value;
        else if (mMode == LinkMode::KeepDifference)
            target = value - difference;
        target = std::clamp(target, 0.0F, 1.0F);
        if (target != current)
            move(follower, target);
    }
}

void ParameterLinks::OnFollowerChanged(std::uint32_t id, float value)
{
    const auto found = mDiffs.find(id);
    if (found != mDiffs.end())
        found->second = mLastSourceValue - value;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
