#include "engine/dsp/ModuleParam.h"

#include "basictools/math/mapping/PotardMappingUtils.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::dsp {

namespace {

float Clamp01(float x)
{
    return std::min(std::max(x, 0.0f), 1.0f);
}

} // namespace

ModuleParam::ModuleParam(std::string name) : mName(std::move(name))
{
}

ModuleParam ModuleParam::Stepped(std::string name, unsigned count, float start, float step)
{
    ModuleParam p(std::move(name));
    p.mKind = kStepped;
    p.mStepCount = static_cast<float>(count);
    p.mStep = step;
    const float span = (static_cast<float>(count) - 1.0f) * step;
    if (step >= 0.0f)
    {
        p.mLow = start;
        p.mHigh = start + span;
    }
    else
    {
        p.mLow = start + span;
        p.mHigh = start;
    }
    p.mPlain = start;
    return p;
}

ModuleParam ModuleParam::WithMapping(std::string name, unsigned typeId, bool reversed, float minimum, float maximum,
                                     float order, float centre)
{
    ModuleParam p(std::move(name));
    p.mMapping = MappingTools::CreatePotardMapping(typeId, -1, minimum, maximum, order, centre);
    p.mMapping.SetReversed(reversed);
    p.mKind = static_cast<int32_t>(typeId);
    p.mLow = minimum;
    p.mHigh = maximum;
    // The plain value agrees with normalized 0 also for reversed and falling mappings.
    p.mPlain = p.mMapping.ToPlainValue(0.0f);
    return p;
}

ModuleParam ModuleParam::WithGivenMapping(std::string name, const MappingTools::AnyPotardMapping& holder,
                                          bool reversed)
{
    ModuleParam p(std::move(name));
    p.mMapping = holder;
    p.mMapping.SetReversed(reversed);
    p.mKind = kGivenMapping;
    p.mLow = holder.GetMinimum();
    p.mHigh = holder.GetMaximum();
    p.mPlain = p.mMapping.ToPlainValue(0.0f);
    return p;
}

float ModuleParam::SteppedToPlain(float normalized) const
{
    // Each of the step-count values owns an equal share of [0, 1]; 1 gives the last value.
    const float span = mHigh - mLow;
    float g = std::fabs(mStep) * std::floor(normalized * mStepCount);
    g = std::min(std::max(g, 0.0f), span);
    return mStep >= 0.0f ? mLow + g : mHigh - g;
}

float ModuleParam::NormalizedToPlain(float normalized) const
{
    switch (mKind)
    {
    case kPlain:
        return normalized;
    case kStepped:
        return SteppedToPlain(normalized);
    default:
        return mMapping.ToPlainValue(normalized);
    }
}

float ModuleParam::PlainToNormalized(float plain) const
{
    switch (mKind)
    {
    case kPlain:
        return plain;
    case kStepped:
    {
        const float span = mHigh - mLow;
        if (span == 0.0f)
            return 0.0f; // a single value
        return mStep < 0.0f ? (mHigh - plain) / span : (plain - mLow) / span;
    }
    default:
        return mMapping.ToNormalizedValue(plain);
    }
}

float ModuleParam::GetNormalizedValue()
{
    if (mState == kPlainSet)
    {
        mNormalized = PlainToNormalized(mPlain);
        mState = kBothCurrent;
    }
    return mNormalized;
}

float ModuleParam::GetPlainValue()
{
    if (mState == kNormalizedSet)
    {
        mPlain = NormalizedToPlain(mNormalized);
        mState = kBothCurrent;
    }
    return mPlain;
}

float ModuleParam::PeekPlainValue() const
{
    return mState == kNormalizedSet ? NormalizedToPlain(mNormalized) : mPlain;
}

float ModuleParam::GetModulatedValue(const ModuleProcessContext& context, unsigned inputIndex)
{
    if (!IsInputActive(context, inputIndex))
        return GetPlainValue();
    const float n = Clamp01(GetNormalizedValue() + context.mInputs[inputIndex][0]);
    return NormalizedToPlain(n);
}

void ModuleParam::GetModulatedBlock(const ModuleProcessContext& context, unsigned inputIndex, float* block)
{
    const unsigned frames = context.mFrameCount;
    if (!IsInputActive(context, inputIndex))
    {
        std::fill(block, block + frames, GetPlainValue());
        return;
    }
    const float normalized = GetNormalizedValue();
    const float* input = context.mInputs[inputIndex];
    for (unsigned i = 0; i < frames; ++i)
        block[i] = Clamp01(normalized + input[i]);
    MapBlock(block, block, frames);
}

void ModuleParam::MapBlock(float* destination, const float* source, unsigned count) const
{
    switch (mKind)
    {
    case kPlain:
        if (destination != source)
            std::copy(source, source + count, destination);
        return;
    case kStepped:
        for (unsigned i = 0; i < count; ++i)
            destination[i] = SteppedToPlain(source[i]);
        return;
    default:
        mMapping.ToPlainValueBlock(destination, source, count);
        return;
    }
}

} // namespace Quorvel::dsp
