// Block processing, parameter changes, resets and variant switches allocate nothing.
#include "engine/modules/IOSubset.h"
#include "engine/modules/ModuleVariant.h"
#include "engine/modules/TestDynamics.h"
#include "engine/modules/TestModules.h"
#include "engine/modules/WithDryWet.h"
#include "engine/dsp/BlockHarness.h"
#include "support/AllocationCounter.h"
#include "support/FlushDenormals.h"

#include <gtest/gtest.h>

namespace Quorvel::engine::test {
namespace {

constexpr unsigned kBlock = 44;

using Slot = ModuleVariant<3, 2, Probe<1>, Probe<4>, IOSubset<WithDryWet<Probe<9>, 0, 2, 0>, 5, 2>, FixedGainDynamics>;

TEST(RealTime, CompositionsAllocateNothingWhileRunning)
{
    Quorvel::test::FlushDenormals flush;
    Slot slot("Pedal", {}, "PassThrough", ProbeSpec{"Chorus", 5, 2, -1.0f}, dsp::MemberArgs("KelvorDisto", ProbeSpec{"KelvorDisto", 4, 4}),
              "Compressor");
    slot.Init(kBlock, 44100.0f);
    dsp::test::BlockHarness harness(slot.GetInputCount(), 2, kBlock);
    for (unsigned c = 0; c < slot.GetInputCount(); ++c)
        harness.Fill(c, 0.25f);
    harness.SetActive(6, true); // the dry/wet modulation of alternative 2 (its input 4)

    constexpr unsigned kControls = Slot::kFirstControl;
    Quorvel::test::AllocationCounter counter;
    for (int b = 0; b < 4000; ++b)
    {
        if (b % 97 == 0)
            slot.SetParameterNormalized(kControls + Slot::kModuleType, static_cast<float>((b / 97) % 4) / 3.0f);
        if (b % 131 == 0)
            slot.SetParameterValue(kControls + Slot::kBypass, static_cast<float>((b / 131) % 2));
        if (b % 523 == 0)
            for (unsigned k = Slot::kCopyOnBypass; k <= Slot::kFadeOnModuleChange; ++k)
                slot.SetParameterValue(kControls + k, static_cast<float>((b / 523 + k) % 2));
        if (b % 29 == 0)
        {
            slot.SetParameterNormalized(Slot::MemberOffset<2>() + 9, static_cast<float>(b % 7) / 7.0f);
            slot.SetParameterNormalized(Slot::MemberOffset<3>() + FixedGainDynamics::kAttack,
                                        static_cast<float>(b % 11) / 11.0f);
        }
        if (b % 1009 == 0)
            slot.ResetModule(b % 2 == 0);
        dsp::RunModuleBlock(slot, harness.Context());
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
} // namespace Quorvel::engine::test
