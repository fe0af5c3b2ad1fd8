#include "engine/modules/effects/Reverb.h"

#include "engine/modules/effects/PolySinCos.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

namespace Quorvel::dsp {

namespace {
// Mapping type ids of parameter records (not the holder's alternative numbers).
constexpr unsigned kLinearMapping = 1;
constexpr unsigned kExponentialMapping = 4;

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

std::vector<ModuleParam> OwnRecords()
{
    std::vector<ModuleParam> records;
    records.push_back(ModuleParam::WithMapping("LPBandWith", kExponentialMapping, false, 100.0f, 20000.0f, 6.0f, 0.5f));
    records.push_back(ModuleParam::WithMapping("HPBandWith", kExponentialMapping, false, 30.0f, 10000.0f, 6.0f, 0.5f));
    records.push_back(ModuleParam::WithMapping("Wet", kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    records.push_back(ModuleParam::WithMapping("OutputGain", kLinearMapping, false, -20.0f, 20.0f, 1.0f, 0.5f));
    records.push_back(ModuleParam::WithMapping("MSMix", kLinearMapping, false, 0.0f, 0.5f, 1.0f, 0.5f));
    return records;
}

float DbToGain(float db)
{
    return std::exp2(db * 0.1660964f);
}
} // namespace

Reverb::Reverb(std::string name) : Base(std::move(name), 11, 2, OwnRecords(), "DattorroCore")
{
    SetParameterNormalized(kLPBandWith, 0.9995f);
    SetParameterNormalized(kHPBandWith, 0.0005f);
    SetParameterNormalized(kWet, 0.5f);
    SetParameterValue(kOutputGain, 0.0f);
    SetParameterValue(kMSMix, 0.5f);
    mLowCut = GetParameterValue(kLPBandWith);
    mHighCut = GetParameterValue(kHPBandWith);
    mAngleSmoother.mTime = 0.002;
    mMidSideSmoother.mTime = 0.002;
    mOutputGainSmoother.mTime = 0.002;
}

bool Reverb::SetParameterNormalized(unsigned index, float value)
{
    return index < NumParams ? Base::SetParameterNormalized(ContainerIndex(index), value) : true;
}

float Reverb::GetParameterNormalized(unsigned index)
{
    return index < NumParams ? Base::GetParameterNormalized(ContainerIndex(index)) : 0.0f;
}

void Reverb::GetParameterName(unsigned index, ParamNameBuffer& name)
{
    Base::GetParameterName(ContainerIndex(index), name);
}

bool Reverb::SetParameterValue(unsigned index, float plainValue)
{
    return index < NumParams ? Base::SetParameterValue(ContainerIndex(index), plainValue) : true;
}

float Reverb::GetParameterValue(unsigned index)
{
    if (index < kPlateParamCount)
        return Plate().GetParameterValue(index);
    if (index < NumParams)
        return GetAdditionalParam(Own(index)).GetPlainValue();
    return 0.0f;
}

float Reverb::OwnModulated(unsigned index, const ModuleProcessContext& context, unsigned input)
{
    // Plain values written by an owner are not clamped by their records; a cutoff or a gain
    // outside its range would make the filters or the mix unstable.
    ModuleParam& p = GetAdditionalParam(Own(index));
    const float value = p.GetModulatedValue(context, input);
    if (!(value == value))
        return p.GetLow();
    return std::clamp(value, p.GetLow(), p.GetHigh());
}

void Reverb::ComputeLowPass()
{
    // Above Nyquist the prewarped tangent turns negative and the section unstable, which the
    // default cutoff (19.9 kHz) would be at rates below 40 kHz.
    const float cutoff = std::min(mLowCut, 0.49f * mSampleRate);
    const float u = std::tan(cutoff * kPi / mSampleRate);
    mLowB = u / (1.0f + u);
    mLowA1 = (u - 1.0f) / (u + 1.0f);
}

void Reverb::ComputeHighPass()
{
    const float t = mSampleRate / (kPi * mHighCut);
    mHighC = t / (1.0f + t);
    mHighD = (1.0f - t) / (1.0f + t);
}

void Reverb::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    if (!(sampleRate > 0.0f))
        sampleRate = DattorroCore::kReferenceRate;
    mSampleRate = sampleRate;
    mBlockSize = maxBlockSize == 0 ? 0 : ((maxBlockSize - 1) & ~3u) + 4;
    const unsigned ticks = std::max(mBlockSize, 1u);
    for (SmootherInterpLPF* s : {&mAngleSmoother, &mMidSideSmoother})
    {
        s->mSampleRate = sampleRate;
        s->mSamplesPerTick = 1;
        s->mRampLength = ticks;
        s->UpdateCoefficients();
    }
    mOutputGainSmoother.mSampleRate = sampleRate;
    mOutputGainSmoother.mSamplesPerTick = ticks;
    mOutputGainSmoother.UpdateCoefficients();

    mScratch.assign(7 * static_cast<std::size_t>(mBlockSize), 0.0f);
    mScratch.shrink_to_fit();
    float* base = mScratch.data();
    for (float** b : {&mAngles, &mMono, &mFilteredLeft, &mFilteredRight, &mPlateLeft, &mPlateRight, &mMidSide})
    {
        *b = base;
        base += mBlockSize;
    }
    ComputeLowPass();
    ComputeHighPass();
}

void Reverb::Reset(bool)
{
    mLowState[0] = mLowState[1] = mHighState[0] = mHighState[1] = 0.0f;
    const ModuleParam& gain = GetAdditionalParam(Own(kOutputGain));
    const float db = std::clamp(GetParameterValue(kOutputGain), gain.GetLow(), gain.GetHigh());
    mOutputGainSmoother.JumpTo(db);
    mOutputGain = DbToGain(db);
    mLowWasConnected = mHighWasConnected = true;
}

bool Reverb::UpdateParameters(const ModuleProcessContext& context)
{
    if (IsFirstBlock())
    {
        mAngleSmoother.JumpTo(OwnModulated(kWet, context, 2) * kHalfPi);
        mMidSideSmoother.JumpTo(1.0f - 2.0f * OwnModulated(kMSMix, context, 10));
    }

    // Stepped once per block: the gain never moves inside a block.
    if (IsAdditionalParamChanged(Own(kOutputGain)))
    {
        const ModuleParam& gain = GetAdditionalParam(Own(kOutputGain));
        mOutputGainSmoother.SetTarget(std::clamp(GetParameterValue(kOutputGain), gain.GetLow(), gain.GetHigh()));
    }
    if (mOutputGainSmoother.mCurrent != mOutputGainSmoother.mTarget)
        mOutputGain = DbToGain(mOutputGainSmoother.Tick());

    // A modulated cutoff is recomputed every block, and once more after its input is
    // disconnected, which brings the filter back to the parameter's own cutoff.
    const bool lowConnected = IsInputActive(context, 3);
    const bool highConnected = IsInputActive(context, 4);
    const bool lowDue = lowConnected || mLowWasConnected || IsAdditionalParamChanged(Own(kLPBandWith));
    const bool highDue = highConnected || mHighWasConnected || IsAdditionalParamChanged(Own(kHPBandWith));
    if (lowDue || highDue)
    {
        mLowCut = OwnModulated(kLPBandWith, context, 3);
        mHighCut = OwnModulated(kHPBandWith, context, 4);
        if (lowDue)
            ComputeLowPass();
        if (highDue)
            ComputeHighPass();
        mLowWasConnected = lowConnected;
        mHighWasConnected = highConnected;
    }
    return true;
}

bool Reverb::Process(const ModuleProcessContext& context)
{
    const unsigned n = std::min(context.mFrameCount, mBlockSize);
    if (n == 0 || context.mInputs == nullptr || context.mInputCount == 0 || context.mInputs[0] == nullptr)
        return true;
    const float* in0 = context.mInputs[0];
    // A mono source feeds both sides.
    const float* in1 = (context.mInputCount > 1 && context.mInputs[1] != nullptr) ? context.mInputs[1] : in0;

    {
        const float b = mLowB, a1 = mLowA1, c = mHighC, d = mHighD;
        float s0 = mLowState[0], s1 = mLowState[1], h0 = mHighState[0], h1 = mHighState[1];
        for (unsigned i = 0; i < n; ++i)
        {
            const float xl = in0[i], xr = in1[i];
            const float yl = b * xl + s0;
            s0 = b * xl - a1 * yl;
            const float yr = b * xr + s1;
            s1 = b * xr - a1 * yr;
            const float zl = c * yl + h0;
            h0 = -c * yl - d * zl;
            const float zr = c * yr + h1;
            h1 = -c * yr - d * zr;
            mFilteredLeft[i] = zl;
            mFilteredRight[i] = zr;
            mMono[i] = (zl + zr) * 0.5f;
        }
        mLowState[0] = s0;
        mLowState[1] = s1;
        mHighState[0] = h0;
        mHighState[1] = h1;
    }

    const float* plateInputs[6] = {mMono, nullptr, nullptr, nullptr, nullptr, nullptr};
    for (unsigned k = 1; k < 6; ++k)
        if (context.mInputCount > k + 4)
            plateInputs[k] = context.mInputs[k + 4];
    float* plateOutputs[2] = {mPlateLeft, mPlateRight};
    ModuleProcessContext plateContext = context;
    plateContext.mInputs = plateInputs;
    plateContext.mInputCount = 6;
    plateContext.mOutputs = plateOutputs;
    plateContext.mOutputCount = 2;
    plateContext.mFrameCount = n;
    if (!RunModuleBlock(Plate(), plateContext))
    {
        std::fill(mPlateLeft, mPlateLeft + n, 0.0f);
        std::fill(mPlateRight, mPlateRight + n, 0.0f);
    }

    mAngleSmoother.SetTarget(OwnModulated(kWet, context, 2) * kHalfPi);
    mAngleSmoother.ProcessBlock(mAngles, n);
    mMidSideSmoother.SetTarget(1.0f - 2.0f * OwnModulated(kMSMix, context, 10));
    mMidSideSmoother.ProcessBlock(mMidSide, n);

    float* out0 = context.mOutputCount > 0 && context.mOutputs != nullptr ? context.mOutputs[0] : nullptr;
    float* out1 = context.mOutputCount > 1 && context.mOutputs != nullptr ? context.mOutputs[1] : nullptr;
    const float g = mOutputGain;
    unsigned k = 0;
    if (out0 != nullptr && out1 != nullptr)
    {
        // Four frames at a time, the same floats as the loop below: every input is read before
        // the outputs (which may be the inputs) are written.
        for (; k + 4 <= n; k += 4)
        {
            const PolyLanes angles = LoadLanes(mAngles + k);
            const PolyLanes wet = kReturnGain * PolySin4(angles);
            const PolyLanes dry = PolyCos4(angles);
            const PolyLanes pl = LoadLanes(mPlateLeft + k), pr = LoadLanes(mPlateRight + k);
            const PolyLanes m = LoadLanes(mMidSide + k);
            const PolyLanes left = g * (wet * (pl + m * pr) + dry * LoadLanes(in0 + k));
            const PolyLanes right = g * (wet * (pr + m * pl) + dry * LoadLanes(in1 + k));
            std::memcpy(out0 + k, &left, sizeof left);
            std::memcpy(out1 + k, &right, sizeof right);
        }
    }
    for (; k < n; ++k)
    {
        const float wet = kReturnGain * PolySin(mAngles[k]);
        const float dry = PolyCos(mAngles[k]);
        const float pl = mPlateLeft[k], pr = mPlateRight[k], m = mMidSide[k];
        const float left = g * (wet * (pl + m * pr) + dry * in0[k]);
        const float right = g * (wet * (pr + m * pl) + dry * in1[k]);
        if (out0 != nullptr)
            out0[k] = left;
        if (out1 != nullptr)
            out1[k] = right;
    }
    return true;
}

} // namespace Quorvel::dsp
