#pragma once

#include "engine/dsp/UnitModule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Quorvel::dsp {

// The point arrays of a breakpoint function of N points on 0 .. 1: positions and values, the
// per-segment tensions and the per-segment differences, reciprocal spans and slopes that make
// evaluating a straight segment one multiply and add. The random offsets are kept (and added
// wherever a point is used) but stay 0 in this engine.
template <unsigned N, typename Derived, unsigned Offset, bool Flag>
class FunctionHelper
{
public:
    static_assert(N >= 2, "a function needs at least two points");

protected:
    bool mLastPinned = true; // the last active point sits at x = 1
    float mScale = 1.0f;
    float mPointX[N] = {};
    float mPointY[N] = {};
    float mRandomX[N] = {};
    float mRandomY[N] = {};
    float mTension[N - 1] = {};
    float mDx[N - 1] = {};
    float mDy[N - 1] = {};
    float mDox[N - 1] = {};
    float mDoy[N - 1] = {};
    float mReciprocalSpan[N - 1] = {};
    float mSlope[N - 1] = {};
    uint64_t mLastActive = 2;
};

// A breakpoint function of up to N points joined by segments that a per-segment tension bends,
// in one of two families (exponential, or an S-curve), kept current from its parameters. It
// has no audio; its owner evaluates it (the instrument, once per note, to remap velocity).
// Each evaluation reports the segment and the position in it through two read-back
// parameters.
template <unsigned N, bool Flag>
class FunctionTool : public UnitModule, public FunctionHelper<N, FunctionTool<N, Flag>, 0u, Flag>
{
    using Helper = FunctionHelper<N, FunctionTool<N, Flag>, 0u, Flag>;

public:
    static constexpr unsigned NumParams = 7 + 2 * N + (N - 1) + 2 * N;

    static constexpr unsigned kLastActivePointIndex = 0;
    static constexpr unsigned kRandomAmount = 1;
    static constexpr unsigned kBipolar = 2;
    static constexpr unsigned kScale = 3;
    static constexpr unsigned kFeedbackNextPoint = 4;
    static constexpr unsigned kFeedbackPositionInSegment = 5;
    static constexpr unsigned kTensionMode = 6;
    // Points and segments count from 0 here; the parameter names count from 1.
    static constexpr unsigned PointXIndex(unsigned k) { return 7 + k; }
    static constexpr unsigned PointYIndex(unsigned k) { return 7 + N + k; }
    static constexpr unsigned TensionIndex(unsigned k) { return 7 + 2 * N + k; }
    static constexpr unsigned RandomXIndex(unsigned k) { return 6 + 3 * N + k; }
    static constexpr unsigned RandomYIndex(unsigned k) { return 6 + 4 * N + k; }

    explicit FunctionTool(std::string name);

    void SetSampleRate(unsigned, float) override {}
    void Reset(bool) override {}
    bool UpdateParameters(const ModuleProcessContext& context) override;
    bool Process(const ModuleProcessContext&) override { return true; }

    // The function's value at x (clamped to the curve), scaled and optionally made bipolar;
    // writes "FeedbackPositionInSegment" and "FeedbackNextPoint". Allocates nothing.
    float Evaluate(float x);

private:
    float CurveValue(float x, float& position, unsigned& nextPoint);
};

template <unsigned N, bool Flag>
FunctionTool<N, Flag>::FunctionTool(std::string name) : UnitModule(std::move(name), 0, 0, std::size_t{NumParams})
{
    AddParameter(ModuleParam::Stepped("LastActivePointIndex", N, 0.0f, 1.0f));
    AddParameter(ModuleParam("RandomAmount"));
    AddParameter(ModuleParam::Stepped("Bipolar", 2, 0.0f, 1.0f));
    AddParameter(ModuleParam::WithMapping("Scale", 1, false, -1.0f, 1.0f, 1.0f, 0.5f));
    AddParameter(ModuleParam::Stepped("FeedbackNextPoint", N, 0.0f, 1.0f));
    AddParameter(ModuleParam("FeedbackPositionInSegment"));
    AddParameter(ModuleParam::Stepped("TensionMode", 2, 0.0f, 1.0f));
    for (unsigned k = 1; k <= N; ++k)
        AddParameter(ModuleParam("PointX" + std::to_string(k)));
    for (unsigned k = 1; k <= N; ++k)
        AddParameter(ModuleParam("PointY" + std::to_string(k)));
    for (unsigned k = 1; k < N; ++k)
        AddParameter(ModuleParam::WithMapping("Tension" + std::to_string(k), 1, false, -1000.0f, 1000.0f, 1.0f, 0.5f));
    for (unsigned k = 1; k <= N; ++k)
        AddParameter(ModuleParam("RandomX" + std::to_string(k)));
    for (unsigned k = 1; k <= N; ++k)
        AddParameter(ModuleParam("RandomY" + std::to_string(k)));
}

template <unsigned N, bool Flag>
bool FunctionTool<N, Flag>::UpdateParameters(const ModuleProcessContext&)
{
    if (!IsAnyParamChanged())
        return true;
    if (IsParamChanged(kScale))
        this->mScale = GetParameterValue(kScale);
    const auto last = std::min<uint64_t>(static_cast<uint64_t>(std::max(GetParameterValue(kLastActivePointIndex), 0.0f)),
                                         N - 1);
    this->mLastActive = last;
    for (unsigned k = 0; k < last; ++k)
    {
        const float xa = GetParameterValue(PointXIndex(k));
        const float xb = GetParameterValue(PointXIndex(k + 1));
        const float ya = GetParameterValue(PointYIndex(k));
        const float yb = GetParameterValue(PointYIndex(k + 1));
        const float t = GetParameterValue(TensionIndex(k));
        // Positions never decrease.
        this->mPointX[k] = k == 0 ? 0.0f : std::max(xa, this->mPointX[k - 1]);
        this->mRandomY[k] = std::clamp(this->mRandomY[k], -ya, 1.0f - ya);
        // Differences come from the parameters themselves, not from the corrected positions.
        const float dx = xb - xa;
        const float dy = yb - ya;
        const float dox = this->mRandomX[k + 1] - this->mRandomX[k];
        const float doy = this->mRandomY[k + 1] - this->mRandomY[k];
        const bool xChanged = this->mDx[k] != dx || this->mDox[k] != dox;
        const bool yChanged = this->mDy[k] != dy || this->mDoy[k] != doy;
        if (this->mPointY[k] == ya && this->mTension[k] == t && !xChanged && !yChanged)
            continue;
        this->mPointY[k] = ya;
        this->mTension[k] = t;
        this->mDx[k] = dx;
        this->mDy[k] = dy;
        this->mDox[k] = dox;
        this->mDoy[k] = doy;
        if (xChanged)
        {
            const float span = dox + dx;
            this->mReciprocalSpan[k] = span == 0.0f ? 0.0f : 1.0f / span;
            this->mSlope[k] = (doy + dy) * this->mReciprocalSpan[k];
        }
        else if (yChanged)
            this->mSlope[k] = (doy + dy) * this->mReciprocalSpan[k];
    }
    this->mPointX[last] = 1.0f;
    this->mPointY[last] = GetParameterValue(PointYIndex(static_cast<unsigned>(last)));
    return true;
}

template <unsigned N, bool Flag>
float FunctionTool<N, Flag>::CurveValue(float x, float& position, unsigned& nextPoint)
{
    const auto last = static_cast<unsigned>(this->mLastActive);
    auto px = [this](unsigned k) { return this->mPointX[k] + this->mRandomX[k]; };
    auto py = [this](unsigned k) { return this->mPointY[k] + this->mRandomY[k]; };

    const float s = std::clamp(x, 0.0f, px(last));
    unsigned i = last + 1;
    for (unsigned k = 1; k <= last; ++k)
        if (s < px(k))
        {
            i = k;
            break;
        }
    const unsigned j = i - 1;
    if (j == last)
    {
        position = 1.0f;
        nextPoint = last;
        return py(last);
    }

    const float xi = px(i), xj = px(j), yi = py(i), yj = py(j);
    const float tension = this->mTension[j];
    const float t = xi != xj ? (s - xj) / (xi - xj) : 0.0f;
    position = std::clamp(xi > xj ? t : 1.0f, 0.0f, 1.0f);
    nextPoint = std::clamp(i, 1u, last);

    if (xi == xj)
        return yj;
    if (static_cast<int>(GetParameterValue(kTensionMode)) == 1)
    {
        // Raised-cosine segment: (1 - cos(pi u)) / 2, the cosine by a rational approximation;
        // the tension bends u = t^e (or (1 - t)^e for the falling form).
        const float g = 0.28721693f;
        const float e = g * (1000.0f * std::exp(0.0015f * std::fabs(tension)) - 1000.0f) + 1.0f;
        const float u = tension >= 0.0f ? std::pow(t, e) : std::pow(1.0f - t, e);
        const float z = (3.14159265f * u) * (3.14159265f * u);
        const float d = ((127.0f * z + 16632.0f) * z + 1154160.0f) * z + 39251520.0f;
        float f;
        if (tension >= 0.0f)
            f = 0.5f + (0.5f * z * ((14615.0f * z - 1075032.0f) * z + 18471600.0f) - 19625760.0f) / d;
        else
            f = 0.5f + (0.5f * z * ((-14615.0f * z + 1075032.0f) * z - 18471600.0f) + 19625760.0f) / d;
        return yj + (yi - yj) * std::clamp(f, 0.0f, 1.0f);
    }
    if (std::fabs(tension) < 0.0001f)
        return yj + (s - xj) * this->mSlope[j];
    if (tension >= 1000.0f)
        return yj;
    if (tension <= -1000.0f)
        return yi;
    float y;
    if (tension > 0.0f)
        y = yi + (yj - yi) * std::expm1(-tension * (xi - s) / (xi - xj)) / std::expm1(-tension);
    else
        y = yj + (yi - yj) * std::expm1(tension * t) / std::expm1(tension);
    return std::clamp(y, std::min(yi, yj), std::max(yi, yj));
}

template <unsigned N, bool Flag>
float FunctionTool<N, Flag>::Evaluate(float x)
{
    float position = 1.0f;
    unsigned nextPoint = 0;
    const float y = CurveValue(x, position, nextPoint);
    SetParameterValue(kFeedbackPositionInSegment, position);
    SetParameterValue(kFeedbackNextPoint, static_cast<float>(nextPoint));
    const float scale = this->mScale;
    if (GetParameterValue(kBipolar) >= 0.5f)
        return (2.0f * y - 1.0f) * scale;
    return scale < 0.0f ? y * scale - scale : y * scale;
}

extern template class FunctionTool<16u, false>;

} // namespace Quorvel::dsp
