#pragma once

#include "engine/modules/IOSubset.h"
#include "engine/modules/ModuleVariant.h"
#include "engine/modules/effects/BitCrusher.h"
#include "engine/modules/effects/TubeScreamer808.h"
#include "engine/modules/effects/Wavefolder.h"
#include "engine/modules/effects/Waveshaper.h"
#include "engine/vozarodu/DistortionModels.h"
#include "engine/vozarodu/MonoInputContext.h"

#include <string>

namespace Quorvel::VozarOduEngine {

// A pedal type switching between six distortion models ("ModuleType"): 0 bit crusher, 1 overdrive
// ("TS808"), 2 wavefolder, 3 waveshaper, 4 bus distortion, 5 tape distortion. Every model keeps
// its settings while another one runs; a switch fades out and in when "FadeOnModuleChange" is on.
// Inputs: 0, 1 audio (a mono feed, input 1 absent, is shown to the models as channel 0 twice);
// 2-5 modulation inputs as each model defines them; 6-9 the bit crusher's further inputs.
// Outputs: 0, 1.
class Distortion final
    : public engine::ModuleVariant<6, 2, engine::IOSubset<dsp::BitCrusher, 10, 2>, dsp::TubeScreamer808,
                                   engine::IOSubset<dsp::Wavefolder, 6, 2>, dsp::Waveshaper, KelvorDisto, TapeDisto>
{
    using Base = engine::ModuleVariant<6, 2, engine::IOSubset<dsp::BitCrusher, 10, 2>, dsp::TubeScreamer808,
                                       engine::IOSubset<dsp::Wavefolder, 6, 2>, dsp::Waveshaper, KelvorDisto, TapeDisto>;

public:
    enum Model : unsigned
    {
        kBitCrusher,
        kTS808,
        kWavefolder,
        kWaveshaper,
        kKelvorDisto,
        kTapeDisto,
        kModelCount
    };

    explicit Distortion(std::string name = "Distortion");
    ~Distortion() override;

    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;
    bool Process(const dsp::ModuleProcessContext& context) override;

private:
    void ConfigureModels();
    void ClampModuleType();
};

} // namespace Quorvel::VozarOduEngine
