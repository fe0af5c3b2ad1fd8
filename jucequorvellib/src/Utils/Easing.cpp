#include "jucequorvellib/src/Utils/Easing.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr float kPi = 3.14159265358979323846F;
constexpr float kBack = 1.70158F;
constexpr float kElasticPeriod = 0.3F;

float BounceOut(float t)
{
    constexpr float k = 7.5625F;
    if (t < 1.0F / 2.75F)
        return k * t * t;
    if (t < 2.0F / 2.75F) {
        t -= 1.5F / 2.75F;
        return k * t * t + 0.75F;
    }
    if (t < 2.5F / 2.75F) {
        t -= 2.25F / 2.75F;
        return k * t * t + 0.9375F;
    }
    t -= 2.625F / 2.75F;
    return k * t * t + 0.984375F;
}

float BounceIn(float t)
{
    return 1.0F - BounceOut(1.0F - t);
}

// Elastic curves with amplitude 1: the phase shift is a quarter of the period.
float ElasticIn(float t, float period)
{
    if (t <= 0.0F || t >= 1.0F)
        return t <= 0.0F ? 0.0F : 1.0F;
    const float s = period / 4.0F;
    t -= 1.0F;
    return -(std::pow(2.0F, 10.0F * t) * std::sin((t - s) * 2.0F * kPi / period));
}

float ElasticOut(float t, float period)
{
    if (t <= 0.0F || t >= 1.0F)
        return t <= 0.0F ? 0.0F : 1.0F;
    const float s = period / 4.0F;
    return std::pow(2.0F, -10.0F * t) * std::sin((t - s) * 2.0F * kPi / period) + 1.0F;
}

float Power(float t, int n)
{
    float r = 1.0F;
    for (int i = 0; i < n; ++i)
        r *= t;
    return r;
}

float InPower(float t, int n)
{
    return Power(t, n);
}

float OutPower(float t, int n)
{
    // 1 - (1 - t)^n, written so that odd and even powers share one form.
    return 1.0F - Power(1.0F - t, n);
}

float InOutPower(float t, int n)
{
    if (t < 0.5F)
        return 0.5F * Power(2.0F * t, n);
    return 1.0F - 0.5F * Power(2.0F - 2.0F * t, n);
}

} // namespace

Easing::EasingType Easing::FromName(std::string_view name)
{
    const auto found = std::find(Names.begin(), Names.end(), name);
    return found == Names.end() ? Linear : static_cast<EasingType>(found - Names.begin());
}

float Easing::Apply(float t, EasingType type)
{
    switch (type) {
    case Linear:
        return t;
    case InQuad:
        return InPower(t, 2);
    case OutQuad:
        return OutPower(t, 2);
    case InOutQuad:
        return InOutPower(t, 2);
    case InCubic:
        return InPower(t, 3);
    case OutCubic:
        return OutPower(t, 3);
    case InOutCubic:
        return InOutPower(t, 3);
    case InQuart:
        return InPower(t, 4);
    case OutQuart:
        return OutPower(t, 4);
    case InOutQuart:
        return InOutPower(t, 4);
    case InQuint:
        return InPower(t, 5);
    case OutQuint:
        return OutPower(t, 5);
    case InOutQuint:
        return InOutPower(t, 5);
    case SineEaseIn:
        return 1.0F - std::cos(t * kPi * 0.5F);
    case SineEaseOut:
        return std::sin(t * kPi * 0.5F);
    case SineEaseInOut:
        return -0.5F * (std::cos(kPi * t) - 1.0F);
    case CircularEaseIn:
        return 1.0F - std::sqrt(std::max(0.0F, 1.0F - t * t));
    case CircularEaseOut:
        return std::sqrt(std::max(0.0F, 1.0F - (t - 1.0F) * (t - 1.0F)));
    case CircularEaseInOut:
        if (t < 0.5F)
            return 0.5F * (1.0F - std::sqrt(std::max(0.0F, 1.0F - 4.0F * t * t)));
        return 0.5F * (std::sqrt(std::max(0.0F, 1.0F - (2.0F * t - 2.0F) * (2.0F * t - 2.0F))) + 1.0F);
    case ExponentialEaseIn:
        return t <= 0.0F ? 0.0F : std::pow(2.0F, 10.0F * (t - 1.0F));
    case ExponentialEaseOut:
        return t >= 1.0F ? 1.0F : 1.0F - std::pow(2.0F, -10.0F * t);
    case ExponentialEaseInOut:
        if (t <= 0.0F || t >= 1.0F)
            return t <= 0.0F ? 0.0F : 1.0F;
        if (t < 0.5F)
            return 0.5F * std::pow(2.0F, 20.0F * t - 10.0F);
        return 1.0F - 0.5F * std::pow(2.0F, -20.0F * t + 10.0F);
    case ElasticEaseIn:
        return ElasticIn(t, kElasticPeriod);
    case ElasticEaseOut:
        return ElasticOut(t, kElasticPeriod);
    case ElasticEaseInOut: {
        if (t <= 0.0F || t >= 1.0F)
            return t <= 0.0F ? 0.0F : 1.0F;
        constexpr float period = kElasticPeriod * 1.5F;
        const float s = period / 4.0F;
        const float u = 2.0F * t - 1.0F;
        const float wave = std::sin((u - s) * 2.0F * kPi / period);
        if (u < 0.0F)
            return -0.5F * std::pow(2.0F, 10.0F * u) * wave;
        return 0.5F * std::pow(2.0F, -10.0F * u) * wave + 1.0F;
    }
    case BackEaseIn:
        return t * t * ((kBack + 1.0F) * t - kBack);
    case BackEaseOut: {
        const float u = t - 1.0F;
        return u * u * ((kBack + 1.0F) * u + kBack) + 1.0F;
    }
    case BackEaseInOut: {
        constexpr float s = kBack * 1.525F;
        float u = 2.0F * t;
        if (u < 1.0F)
            return 0.5F * (u * u * ((s + 1.0F) * u - s));
        u -= 2.0F;
        return 0.5F * (u * u * ((s + 1.0F) * u + s) + 2.0F);
    }
    case BounceEaseIn:
        return BounceIn(t);
    case BounceEaseOut:
        return BounceOut(t);
    case BounceEaseInOut:
        return t < 0.5F ? 0.5F * BounceIn(2.0F * t) : 0.5F * BounceOut(2.0F * t - 1.0F) + 0.5F;
    }
    return t;
}

} // namespace Quorvel::JuceQuorvelLib
