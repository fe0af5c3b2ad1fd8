#include "engine/vozarodu/ImpulseBanks.h"

#include "engine/vozarodu/ImpulseBankData.h"
#include "engine/vozarodu/ImpulseBankFigures.h"

namespace Quorvel::VozarOduEngine {

namespace {

namespace Figures = ImpulseBankFigures;

template <std::size_t N>
std::vector<engine::StaticImpulse> MakeBank(const std::array<Figures::Entry, N>& entries)
{
    static_assert(Figures::kTotalSamples > 0);
    const float* samples = ImpulseSamples();
    std::vector<engine::StaticImpulse> bank;
    bank.reserve(N);
    for (const Figures::Entry& entry : entries)
    {
        const Figures::Impulse& f = Figures::kImpulses[entry.impulse];
        engine::StaticImpulse impulse;
        impulse.sampleCount = f.frames;
        impulse.left = samples + Figures::LeftOffset(entry.impulse);
        impulse.right = samples + Figures::RightOffset(entry.impulse);
        impulse.sampleRate = f.sampleRate;
        impulse.gainDb = f.gainDb;
        if (entry.hasDecayData)
            impulse.decay = dsp::ConvolutionReverb::IrDecayData{f.decayDbPerSecond, f.decayStartSeconds};
        bank.push_back(impulse);
    }
    return bank;
}

} // namespace

const std::vector<engine::StaticImpulse>& ReverbImpulseBank()
{
    static const std::vector<engine::StaticImpulse> bank = MakeBank(Figures::kReverbBank);
    return bank;
}

const std::vector<engine::StaticImpulse>& LegacyReverbImpulseBank()
{
    static const std::vector<engine::StaticImpulse> bank = MakeBank(Figures::kLegacyBank);
    return bank;
}

} // namespace Quorvel::VozarOduEngine
