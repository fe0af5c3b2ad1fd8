#include "engine/modules/effects/AnalogPhaser.h"

#include <vector>

namespace Quorvel::dsp {

namespace {

std::vector<ModuleParam> OwnParameters()
{
    std::vector<ModuleParam> p;
    for (const char* name : {"Rate", "RateSync", "Feedback", "Depth", "PolesNb", "Sync", "Stereo"})
        p.emplace_back(name);
    return p;
}

// Component tolerances of the two sections: capacitor deviations (percent) and LDR spread
// factors, one per stage.
const std::vector<float> kCapacitors1 = {0.0f, 3.0f, -2.0f, 2.0f, 4.0f, -5.0f, 1.0f, 1.0f, -1.0f, 6.0f, -6.0f, 4.5f};
const std::vector<float> kCapacitors2 = {0.0f, 1.0f, -3.0f, 4.0f, 6.0f, -2.0f, 1.0f, 1.0f, -2.0f, 7.0f, -8.0f, 4.5f};
const std::vector<float> kSpreads1 = {1.0f, 1.3f, 3.0f, 0.375f, 2.4f, 0.475f, 0.4f, 2.6f, 3.6f, 0.3f, 2.2f, 0.45f, 1.1f};
const std::vector<float> kSpreads2 = {1.0f, 0.8f, 2.8f, 0.275f, 2.5f, 0.565f, 0.34f, 2.9f, 3.1f, 0.43f, 2.4f, 0.65f, 1.15f};

} // namespace

AnalogPhaser::AnalogPhaser(std::string name)
    : ModuleContainer<OmbrelModule>(std::move(name), 2, 2, OwnParameters(), MemberArgs())
{
    constexpr unsigned s1 = OmbrelModule::kSection1;
    constexpr unsigned s2 = OmbrelModule::kSection2;
    constexpr unsigned sweep = OmbrelModule::kSweep;
    AddForwardTarget(kRate - kOwnBase, sweep + SweepGenerator::kRateUnsynced);
    AddForwardTarget(kRateSync - kOwnBase, sweep + SweepGenerator::kRateSynced);
    AddForwardTarget(kFeedback - kOwnBase, s1 + PhaserMutron::kFeedback);
    AddForwardTarget(kFeedback - kOwnBase, s2 + PhaserMutron::kFeedback);
    AddForwardTarget(kDepth - kOwnBase, OmbrelModule::kDepth1);
    AddForwardTarget(kDepth - kOwnBase, OmbrelModule::kDepth2);
    AddForwardTarget(kPolesNb - kOwnBase, s1 + PhaserMutron::kNbPoles);
    AddForwardTarget(kPolesNb - kOwnBase, s2 + PhaserMutron::kNbPoles);
    AddForwardTarget(kSync - kOwnBase, sweep + SweepGenerator::kMidiSync);

    OmbrelModule& dual = GetDualPhaser();
    for (unsigned s : {s1, s2})
    {
        dual.SetParameterNormalized(s + PhaserMutron::kFilterBypass, 1.0f);
        dual.SetParameterValue(s + PhaserMutron::kFilterQ, 0.70710677f);
        dual.SetParameterNormalized(s + PhaserMutron::kDryWet, 1.0f);
    }
    dual.GetSection1().GetStage().SetTolerances(kCapacitors1, kSpreads1);
    dual.GetSection2().GetStage().SetTolerances(kCapacitors2, kSpreads2);
    dual.SetParameterNormalized(s1 + PhaserMutron::kSpreadLDR, 0.9f);
    dual.SetParameterNormalized(s2 + PhaserMutron::kSpreadLDR, 0.124f);
    dual.SetParameterNormalized(s1 + PhaserMutron::kTrimmer, 0.44f);
    dual.SetParameterNormalized(s2 + PhaserMutron::kTrimmer, 0.428f);
}

bool AnalogPhaser::UpdateParameters(const ModuleProcessContext& context)
{
    (void)context;
    if (IsAdditionalParamChanged(kStereo - kOwnBase))
    {
        // Stereo: dual mono with both sections; mono: series with section 2 bypassed.
        const float x = GetAdditionalParam(kStereo - kOwnBase).GetNormalizedValue() > 0.5f ? 0.0f : 1.0f;
        OmbrelModule& dual = GetDualPhaser();
        dual.SetParameterValue(OmbrelModule::kRoutingStereo, x);
        dual.SetParameterNormalized(OmbrelModule::kSection2 + BiPhase::kBypass, x);
    }
    return true;
}

bool AnalogPhaser::Process(const ModuleProcessContext& context)
{
    OmbrelModule& dual = GetDualPhaser();
    if (!dual.UpdateParameters(context) || context.mInputCount > dual.GetInputCount() ||
        context.mOutputCount > dual.GetOutputCount())
        return false;
    const bool result = dual.Process(context);
    dual.SetFirstBlock(false);
    dual.SetParamsChanged(false);
    return result;
}

} // namespace Quorvel::dsp
