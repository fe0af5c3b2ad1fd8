#include "jucequorvellib/src/actions/core/PeriodicFunction.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

namespace {

constexpr std::array<std::string_view, 8> kNames = {"square",  "linear",    "exponential", "sine",
                                                     "cosine", "pure-sine", "pure-cosine", "random"};
constexpr float kTwoPi = 6.2831855F;

int StepsOf(int functionTime, int incrementTime)
{
    return static_cast<int>(std::floor(static_cast<double>(functionTime) / static_cast<double>(incrementTime)));
}

} // namespace

std::optional<FunctionType> ParseFunctionType(std::string_view name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name)
            return static_cast<FunctionType>(i);
    return std::nullopt;
}

bool PeriodicFunction::IsValidIncrement(int incrementTime, int functionTime)
{
    return incrementTime >= 1 && incrementTime < functionTime / 2;
}

PeriodicFunction::PeriodicFunction(const FunctionSettings& settings)
    : mSettings(settings), mValue(settings.reverse ? settings.maximum : settings.minimum),
      mFunctionTime(settings.functionTime), mSteps(StepsOf(settings.functionTime, std::max(settings.incrementTime, 1))),
      mEffectiveType(settings.type)
{
}

float PeriodicFunction::Tick(std::optional<float> periodControl, const std::function<float()>& random)
{
    const int increment = std::max(mSettings.incrementTime, 1);
    if (periodControl) {
        const float span = static_cast<float>(mSettings.maxTime - increment);
        mFunctionTime = increment + static_cast<int>((1.0F - *periodControl) * span);
        mSteps = StepsOf(mFunctionTime, increment);
        mEffectiveType = mSteps < 2 ? FunctionType::Square : mSettings.type;
    }
    if (mStep > mSteps) {
        mValue = WrapValue();
        mStep = 1;
    } else {
        mValue = ValueAt(mStep, mSteps, random);
        ++mStep;
    }
    return mValue;
}

float PeriodicFunction::ValueAt(int step, int steps, const std::function<float()>& random) const
{
    const float minimum = mSettings.minimum;
    const float maximum = mSettings.maximum;
    const float range = maximum - minimum;
    const float position = steps > 0 ? static_cast<float>(step) / static_cast<float>(steps) : 0.0F;
    const float angle = steps > 0 ? kTwoPi * static_cast<float>(step) / static_cast<float>(steps) : 0.0F;
    switch (mEffectiveType) {
    case FunctionType::Square:
        return mValue == minimum ? maximum : minimum;
    case FunctionType::Linear:
        return mSettings.reverse ? (minimum - maximum) * position + maximum : minimum + range * position;
    case FunctionType::Exponential: {
        const float g = std::exp(-5.0F * position);
        const float value = mSettings.reverse ? g * range + minimum : (1.0F - g) * range + minimum;
        return std::clamp(value, std::min(minimum, maximum), std::max(minimum, maximum));
    }
    case FunctionType::Sine:
        return (minimum + maximum + range * std::sin(angle)) * 0.5F;
    case FunctionType::Cosine:
        return (minimum + maximum + range * std::cos(angle)) * 0.5F;
    case FunctionType::PureSine:
        return range * std::sin(angle);
    case FunctionType::PureCosine:
        return range * std::cos(angle);
    case FunctionType::Random: {
        float r = random ? random() : 0.0F;
        if (r >= 1.0F)
            r = 0.9999999F;
        return minimum + range * r;
    }
    }
    return mValue;
}

float PeriodicFunction::WrapValue() const
{
    const float minimum = mSettings.minimum;
    const float maximum = mSettings.maximum;
    switch (mEffectiveType) {
    case FunctionType::Square:
        return mValue == minimum ? maximum : minimum;
    case FunctionType::Sine:
        return (maximum - minimum) * 0.5F + minimum;
    case FunctionType::Cosine:
        return maximum;
    default:
        return mSettings.reverse ? maximum : minimum;
    }
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
