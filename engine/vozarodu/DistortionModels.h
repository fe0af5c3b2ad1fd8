#pragma once

#include "engine/modules/IOSubset.h"
#include "engine/modules/WithDryWet.h"
#include "engine/modules/effects/KelvorDisto.h"
#include "engine/modules/effects/TapeDistortion.h"

#include <string>

namespace Quorvel::VozarOduEngine {

// The bus distortion with a dry/wet blend, shown with its 4 inputs plus the "DryWet" modulation
// input (5) and its two audio outputs; its drive-meter outputs are not connected.
class KelvorDisto final : public engine::IOSubset<engine::WithDryWet<dsp::KelvorDisto, 0, 2, 0>, 5, 2>
{
public:
    explicit KelvorDisto(std::string name = "KelvorDisto") : IOSubset(std::move(name)) {}
    ~KelvorDisto() override = default;

    // The blend wrapper brings the distortion's parameters up to date when it processes.
    bool UpdateParameters(const dsp::ModuleProcessContext&) override { return true; }
};

// The tape distortion with a dry/wet blend: its 5 inputs plus the "DryWet" modulation input (6),
// two audio outputs.
class TapeDisto final : public engine::IOSubset<engine::WithDryWet<dsp::TapeDistortion, 0, 2, 0>, 6, 2>
{
public:
    explicit TapeDisto(std::string name = "TapeDisto") : IOSubset(std::move(name)) {}
    ~TapeDisto() override = default;

    bool UpdateParameters(const dsp::ModuleProcessContext&) override { return true; }
};

} // namespace Quorvel::VozarOduEngine
