#pragma once

#include "engine/vozarodu/ImpulseBankFigures.h"

#include <cstdint>
#include <vector>

namespace Quorvel::tools {

// Synthesises one stereo reverb impulse response from its figures: decorrelated noise tails
// whose bands decay at rates derived from the given one (the highs faster, as air and walls
// absorb them), early reflections for rooms and halls, a bright reflection-free onset for plates,
// dispersive repeating chirps for springs. Deterministic for a given seed.
struct StereoImpulse
{
    std::vector<float> left;
    std::vector<float> right;
};

StereoImpulse SynthesiseImpulse(const VozarOduEngine::ImpulseBankFigures::Impulse& figures, std::uint64_t seed);

} // namespace Quorvel::tools
