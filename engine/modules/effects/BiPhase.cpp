#include "engine/modules/effects/BiPhase.h"

#include <algorithm>
#include <vector>

namespace Quorvel::dsp {

BiPhase::BiPhase(std::string name)
    : ModuleContainer<PhaserMutron>(std::move(name), 4, 2, {ModuleParam("Bypass"), ModuleParam("Stereo")},
                                    "PhaserMutron")
{
}

void BiPhase::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    const double k = 2.0 * static_cast<double>(sampleRate) * mResistance * mCapacitance;
    mA = static_cast<float>((1.0 - k) / (1.0 + k));
    mK = static_cast<float>(k / (1.0 + k));
    const std::size_t rounded = (static_cast<std::size_t>(std::max(maxBlockSize, 1u)) + 3u) & ~std::size_t(3);
    mWork.assign(2 * rounded, 0.0f);
    mWork.shrink_to_fit();
    mCoupled[0] = mWork.data();
    mCoupled[1] = mWork.data() + rounded;
}

void BiPhase::Reset(bool hard)
{
    (void)hard;
    mPreviousInput[0] = mPreviousInput[1] = 0.0f;
    mPreviousOutput[0] = mPreviousOutput[1] = 0.0f;
}

bool BiPhase::UpdateParameters(const ModuleProcessContext& context)
{
    (void)context;
    if (IsAdditionalParamChanged(kBypass - kOwnBase))
        SetParameterNormalized(PhaserMutron::kBypass, GetAdditionalParam(kBypass - kOwnBase).GetNormalizedValue());
    if (IsAdditionalParamChanged(kStereo - kOwnBase))
    {
        const float value = GetAdditionalParam(kStereo - kOwnBase).GetNormalizedValue();
        mChannels = value >= 0.5f ? 2u : 1u;
        SetParameterNormalized(PhaserMutron::kStereo, value);
    }
    return true;
}

bool BiPhase::Process(const ModuleProcessContext& context)
{
    const unsigned frames = std::min<unsigned>(context.mFrameCount, static_cast<unsigned>(mWork.size() / 2));
    for (unsigned c = 0; c < mChannels; ++c)
    {
        const float* x = (context.mInputs != nullptr && c < context.mInputCount) ? context.mInputs[c] : nullptr;
        float* y = mCoupled[c];
        float previousIn = mPreviousInput[c];
        float previousOut = mPreviousOutput[c];
        for (unsigned i = 0; i < frames; ++i)
        {
            // An absent input is a silent one.
            const float in = x != nullptr ? x[i] : 0.0f;
            previousOut = (in - previousIn) * mK - mA * previousOut;
            previousIn = in;
            y[i] = previousOut;
        }
        mPreviousInput[c] = previousIn;
        mPreviousOutput[c] = previousOut;
    }

    mStageInputs[0] = mCoupled[0];
    mStageInputs[1] = mCoupled[1];
    mStageInputs[2] = (context.mInputs != nullptr && context.mInputCount > 2) ? context.mInputs[2] : nullptr;
    mStageInputs[3] = (context.mInputs != nullptr && context.mInputCount > 3) ? context.mInputs[3] : nullptr;
    ModuleProcessContext stageContext = context;
    stageContext.mInputs = mStageInputs;
    stageContext.mInputCount = 4;
    stageContext.mOutputCount = std::min(context.mOutputCount, 2u);
    stageContext.mFrameCount = frames;
    RunModuleBlock(GetStage(), stageContext);
    return true;
}

} // namespace Quorvel::dsp
