#pragma once

#include "engine/modules/ModuleVariant.h"
#include "engine/modules/effects/Compressor.h"
#include "engine/vozarodu/MonoInputContext.h"

#include <string>

namespace Quorvel::VozarOduEngine {

// The compressor inside the limiter, with its parameter records open to the limiter's set-up.
class LimiterCompressor final : public dsp::Compressor
{
public:
    using dsp::Compressor::Compressor;
    dsp::ModuleParam& Record(unsigned index) { return GetAdditionalParam(index); }
};

// A pedal type: the compressor set up as a brick-wall limiter (ratio 100, threshold 0 dB, short
// attack of 1.5 to 6 ms), with input gain -20 to +50 dB and output gain -30 to 0 dB. One
// alternative only; the variant's bypass and fades around it stay off unless the owner sets them.
// Inputs: 0, 1 audio (a mono feed, input 1 absent, is limited as channel 0 on both sides);
// 2-5 the compressor's modulation inputs; 6, 7 side chain. Outputs: 0, 1.
class Limiter final : public engine::ModuleVariant<8, 2, LimiterCompressor>
{
    using Base = engine::ModuleVariant<8, 2, LimiterCompressor>;

public:
    explicit Limiter(std::string name = "Limiter");
    ~Limiter() override;

    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;
    bool Process(const dsp::ModuleProcessContext& context) override;

    // Puts the compressor's ranges and values back to the limiter's: release (exponential,
    // 10-1500 ms), input gain, output gain, threshold 0, ratio 100, attack 1.5 ms. Construction
    // and set-up only: it allocates.
    void ConfigureCompressor();

    LimiterCompressor& GetCompressor() { return Member<0>(); }

private:
    void ClampModuleType();
};

} // namespace Quorvel::VozarOduEngine
