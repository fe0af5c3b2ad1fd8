#include "engine/dsp/MultiModeFilterPresetChromaryFilter.h"

#include <algorithm>
#include <vector>

namespace Quorvel::dsp {

namespace {

// Internal mode of each preset "Mode" value.
constexpr int kPresetModes[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 15, 16, 17, 18, 8};
// Where each of the filter's inputs comes from among the preset filter's inputs.
constexpr unsigned kInputSource[7] = {0, 1, 5, 2, 3, 6, 4};

std::vector<ModuleParam> PresetParameters()
{
    std::vector<ModuleParam> p;
    p.push_back(ModuleParam::Stepped("Mode", 16, 0.0f, 1.0f));
    p.push_back(ModuleParam::WithMapping("Freq", 4, false, 20.0f, 20000.0f, 6.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("Q", 4, false, 0.5f, 15.0f, 5.0f, 0.5f));
    p.push_back(ModuleParam::WithMapping("GaindB", 1, false, -15.0f, 15.0f, 1.0f, 0.5f));
    p.push_back(ModuleParam("Stereo"));
    p.push_back(ModuleParam("FMAmount"));
    return p;
}

} // namespace

MultiModeFilterPresetChromaryFilter::MultiModeFilterPresetChromaryFilter(std::string name)
    : ModuleContainer<MultiModeFilter>(std::move(name), 7, 2, PresetParameters(), "MultiModeFilter")
{
    GetFilter().SetAvailableModes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18});
    const unsigned own = MultiModeFilter::NumParams;
    AddForwardTarget(kFreq - own, MultiModeFilter::kFreq);
    AddForwardTarget(kQ - own, MultiModeFilter::kQ);
    AddForwardTarget(kGaindB - own, MultiModeFilter::kGain);
    AddForwardTarget(kStereo - own, MultiModeFilter::kStereo);
    AddForwardTarget(kFMAmount - own, MultiModeFilter::kFMAmount);

    SetParameterValue(kMode, 0.0f);
    SetParameterValue(kFreq, 20.0f);
    SetParameterValue(kQ, 0.5f);
    SetParameterValue(kGaindB, 0.0f);
    SetParameterValue(kStereo, 0.0f);
    SetParameterValue(kFMAmount, 0.0f);
}

bool MultiModeFilterPresetChromaryFilter::UpdateParameters(const ModuleProcessContext& context)
{
    (void)context;
    const unsigned modeIndex = kMode - MultiModeFilter::NumParams;
    if (IsAdditionalParamChanged(modeIndex))
    {
        const float v = GetAdditionalParam(modeIndex).GetPlainValue();
        if (v >= 0.0f && v < 16.0f)
        {
            MultiModeFilter& filter = GetFilter();
            const float position = std::max(filter.GetModePosition(kPresetModes[static_cast<int>(v)]), 0.0f);
            filter.SetParameterValue(MultiModeFilter::kMode, position);
        }
    }
    return true;
}

bool MultiModeFilterPresetChromaryFilter::Process(const ModuleProcessContext& context)
{
    for (unsigned i = 0; i < 7; ++i)
    {
        const unsigned source = kInputSource[i];
        mChildInputs[i] =
            (context.mInputs != nullptr && source < context.mInputCount) ? context.mInputs[source] : nullptr;
    }
    ModuleProcessContext child = context;
    child.mInputs = mChildInputs;
    child.mInputCount = 7;

    MultiModeFilter& filter = GetFilter();
    if (filter.UpdateParameters(child) && child.mInputCount <= filter.GetInputCount() &&
        child.mOutputCount <= filter.GetOutputCount())
    {
        filter.Process(child);
        filter.SetFirstBlock(false);
        filter.SetParamsChanged(false);
    }
    return true;
}

} // namespace Quorvel::dsp
