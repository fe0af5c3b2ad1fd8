#pragma once

#include "engine/dsp/UnitModule.h"

#include <string>

namespace Quorvel::VozarOduEngine {

// The "no effect" choice of every rack slot: copies its input to its output. Its one parameter,
// "Dummy", is read by nothing but holds the module's place in the slot's flat index space.
// A mono feed (one input, or input 1 absent) is copied to both outputs, so the right side never
// keeps whatever its buffer held before.
class PassThrough final : public dsp::UnitModule
{
public:
    static constexpr unsigned NumParams = 1;

    explicit PassThrough(std::string name = "PassThrough");

    void SetSampleRate(unsigned maxBlockSize, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;
    bool Process(const dsp::ModuleProcessContext& context) override;
};

} // namespace Quorvel::VozarOduEngine
