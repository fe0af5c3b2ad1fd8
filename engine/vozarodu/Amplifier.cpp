#include "engine/vozarodu/Amplifier.h"

#include "basictools/math/mapping/AnyPotardMapping.h"
#include "engine/vozarodu/MonoInputContext.h"
#include "engine/vozarodu/ParamRemap.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::VozarOduEngine {

namespace {

using Mapping = MappingTools::PotardMappingAlternative;
using Twin = dsp::FenderTwin;
using Leslie = dsp::LeslieSpeaker;

constexpr unsigned kDriveRecord = Amplifier::kCompensatedDrive - Amplifier::kFirstControl;
constexpr unsigned kTargetRecord = Amplifier::kTargetModuleType - Amplifier::kFirstControl;

std::vector<dsp::ModuleParam> ExtraParameters()
{
    std::vector<dsp::ModuleParam> extra;
    extra.emplace_back("FenderTwin_CompensatedDrive");
    extra.push_back(dsp::ModuleParam::Stepped("TargetModuleType", Amplifier::kTypeCount, 0.0f, 1.0f));
    return extra;
}

bool IsTypeSelector(unsigned index)
{
    return index == Amplifier::kModuleType || index == Amplifier::kTargetModuleType;
}

} // namespace

Amplifier::Amplifier(std::string name)
    : Base(std::move(name), ExtraParameters(), "PassThrough", "FenderTwin", "LeslieSpeaker")
{
    AmplifierTwin& twin = GetFenderTwin();
    RemapParameter(twin.GetParam(Twin::kVolume), Mapping::kExponential, 0.01f, 0.5f, 4.0f);
    RemapParameter(twin.GetParam(Twin::kMasterVolume), Mapping::kReverse, 0.1f, 2.0f);
    // The remapped records hold values that the combo has not applied yet.
    twin.SetParamsChanged(true);

    SetParameterNormalized(kCopyOnBypass, 1.0f);
    SetParameterNormalized(kCrossfadeOnBypass, 1.0f);
    SetParameterValue(kLeslieOffset + Leslie::kDrumRotorMode, 2.0f);

    AddForwardTarget(kDriveRecord, kTwinOffset + Twin::kVolume);
    AddForwardTarget(kDriveRecord, kTwinOffset + Twin::kMasterVolume);

    mTypeFade.mTime = 0.025f;
    mTypeFade.mRange = 1.0f;
    mTypeFade.mSamplesPerTick = 1;
    mTypeFade.JumpTo(0.0f);
}

Amplifier::~Amplifier() = default;

void Amplifier::SetSampleRate(unsigned maxBlockSize, float sampleRate)
{
    const std::size_t rounded = (static_cast<std::size_t>(maxBlockSize) + 3u) & ~std::size_t(3);
    mFadeRamp.resize(rounded);
    mFadeRamp.shrink_to_fit();
    mFadeRampData = mFadeRamp.data();
    mTypeFade.mSampleRate = sampleRate;
    mTypeFade.mSamplesPerTick = 1;
    mTypeFade.UpdateCoefficients();
    Base::SetSampleRate(maxBlockSize, sampleRate);
}

void Amplifier::Reset(bool hard)
{
    mTypeFade.JumpTo(1.0f);
    Base::Reset(hard);
}

void Amplifier::ApplyTargetType()
{
    Base::SetParameterNormalized(kModuleType, GetParameterNormalized(kTargetModuleType));
}

void Amplifier::FollowModuleType()
{
    // Quietly: the type already runs (or takes over at the next block, without the fade), so
    // the request must not start a fade of its own.
    GetAdditionalParam(kTargetRecord).SetNormalizedValue(GetParameterNormalized(kModuleType));
}

bool Amplifier::UpdateParameters(const dsp::ModuleProcessContext& context)
{
    const bool targetChanged = IsAdditionalParamChanged(kTargetModuleType - kFirstControl);
    if (IsFirstBlock())
        ApplyTargetType();
    else if (targetChanged)
        mTypeFade.SetTarget(0.0f); // a request during a fade-in fades out from where it is
    if (mTypeFade.mTarget == 0.0f && mTypeFade.mCurrent == 0.0f)
    {
        mTypeFade.SetTarget(1.0f);
        ApplyTargetType();
    }
    return Base::UpdateParameters(context);
}

bool Amplifier::Process(const dsp::ModuleProcessContext& context)
{
    MonoInputContext<2> mono;
    const dsp::ModuleProcessContext& resolved = mono.Resolve(context);
    const bool result = Base::Process(resolved);
    const bool wroteOutputs = resolved.mInputCount >= GetInputCount() && resolved.mFrameCount <= mFadeRamp.size();
    if (!wroteOutputs || mTypeFade.mCurrent == mTypeFade.mTarget)
        return result;
    const unsigned frames = resolved.mFrameCount & ~3u;
    mTypeFade.ProcessBlock(mFadeRampData, frames);
    for (unsigned c = 0; c < 2 && c < resolved.mOutputCount; ++c)
    {
        float* out = resolved.mOutputs[c];
        if (out == nullptr)
            continue;
        for (unsigned i = 0; i < frames; ++i)
            out[i] *= mFadeRampData[i];
    }
    return result;
}

bool Amplifier::SetParameterNormalized(unsigned index, float value)
{
    if (IsTypeSelector(index))
        value = value >= 0.0f ? std::min(value, 1.0f) : 0.0f; // NaN too
    const bool result = Base::SetParameterNormalized(index, value);
    if (index == kModuleType)
        FollowModuleType();
    return result;
}

bool Amplifier::SetParameterValue(unsigned index, float plainValue)
{
    if (IsTypeSelector(index))
    {
        const float last = static_cast<float>(kTypeCount - 1);
        plainValue = plainValue >= 0.0f ? std::min(std::floor(plainValue), last) : 0.0f; // NaN too
    }
    const bool result = Base::SetParameterValue(index, plainValue);
    if (index == kModuleType)
        FollowModuleType();
    return result;
}

} // namespace Quorvel::VozarOduEngine
