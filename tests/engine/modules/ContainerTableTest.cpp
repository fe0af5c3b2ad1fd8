// The engine's container table: flat index ranges, counts and "_"-joined names of every
// container, checked on the composition templates with probe members of the table's sizes (and
// the real classes where they exist). The pedal's input channel layout is checked the same way.
#include "engine/dsp/MultiModeFilterPresetChromaryFilter.h"
#include "engine/modules/ContainerTable.h"
#include "engine/modules/IOSubset.h"
#include "engine/modules/ModuleVariant.h"
#include "engine/modules/Render.h"
#include "engine/modules/TestDynamics.h"
#include "engine/modules/TestModules.h"
#include "engine/modules/WithDryWet.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Quorvel::engine::test {
namespace {

template <unsigned N>
using P = Probe<N>;

// A variant whose derived class appends `Extra` parameters ("Extra0", ...).
template <unsigned Extra, unsigned N, class... Alternatives>
class VariantWithExtras : public ModuleVariant<N, 2, Alternatives...>
{
    using Base = ModuleVariant<N, 2, Alternatives...>;

public:
    static constexpr unsigned NumParams = Base::NumParams + Extra;

    template <class... Args>
    explicit VariantWithExtras(std::string name, Args&&... alternatives)
        : Base(std::move(name), Extras(), std::forward<Args>(alternatives)...)
    {
    }

private:
    static std::vector<dsp::ModuleParam> Extras()
    {
        std::vector<dsp::ModuleParam> records;
        for (unsigned i = 0; i < Extra; ++i)
            records.emplace_back("Extra" + std::to_string(i));
        return records;
    }
};

// The compressor's parameter shape on the dynamics interface: 22 records after the switch.
class CompressorShape : public Dynamics
{
public:
    static constexpr unsigned NumParams = 23;
    explicit CompressorShape(std::string name) : Dynamics(std::move(name), 8, 2, 2)
    {
        AddAdditionalParameter(dsp::ModuleParam("Wet"));
        for (unsigned i = 2; i < 22; ++i)
            AddAdditionalParameter(dsp::ModuleParam("C" + std::to_string(i)));
        AddAdditionalParameter(dsp::ModuleParam("GRLimit"));
    }
    CompressorShape(ProbeSpec spec) : CompressorShape(spec.mName) {} // NOLINT

protected:
    void SetSampleRateImpl(unsigned, float) override {}
    void DoResetImpl(bool) override {}
    bool UpdateParametersImpl(const dsp::ModuleProcessContext&) override { return true; }
    bool ProcessImpl(const dsp::ModuleProcessContext&) override { return true; }
};

struct Made
{
    std::unique_ptr<dsp::Module> mModule;
    unsigned mNumParams; // the type's constant
    unsigned mCount;     // what the object holds
};

template <class T, class... Args>
Made Make(Args&&... args)
{
    auto module = std::make_unique<T>(std::forward<Args>(args)...);
    const unsigned count = module->GetParameterCount();
    return {std::move(module), T::NumParams, count};
}

ProbeSpec SpecOf(const TableMember& m)
{
    return ProbeSpec{ModuleNameOf(m), m.mInputs, 2};
}

std::vector<std::string> AdditionalNames(const TableBuilt& b)
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < b.mAdded; ++i)
        names.push_back(i == 0 && b.mFirstAdditional != nullptr ? b.mFirstAdditional : "A" + std::to_string(i));
    return names;
}

// A class built on a container of probes, one per member of the row.
template <class C, std::size_t... I>
Made MakeComposite(const ContainerRow& row, const TableBuilt& b, std::index_sequence<I...>)
{
    return Make<C>(b.mModuleName, static_cast<uint32_t>(b.mInputs >= 0 ? b.mInputs : 2),
                   static_cast<uint32_t>(b.mOutputs >= 0 ? b.mOutputs : 2), AdditionalNames(b),
                   SpecOf(row.mMembers[I])...);
}
template <unsigned Added, class... Members>
Made Composed(const ContainerRow& row, const TableBuilt& b)
{
    return MakeComposite<Composite<Added, Members...>>(row, b, std::index_sequence_for<Members...>{});
}

template <class V, std::size_t... I>
Made MakeVariant(const ContainerRow& row, const TableBuilt& b, std::index_sequence<I...>)
{
    return Make<V>(b.mModuleName, SpecOf(row.mMembers[I])...);
}
template <unsigned Extra, unsigned N, class... Alternatives>
Made Varied(const ContainerRow& row, const TableBuilt& b)
{
    return MakeVariant<VariantWithExtras<Extra, N, Alternatives...>>(row, b,
                                                                     std::index_sequence_for<Alternatives...>{});
}

template <class Inner, unsigned n>
using DryWetSubset = IOSubset<WithDryWet<Inner, 0, 2, 0>, n, 2>;

using Factory = std::function<Made(const ContainerRow&, const TableBuilt&)>;

// One stand-in per built class of the table, keyed by its type.
const std::map<std::string, Factory>& StandIns()
{
    static const std::map<std::string, Factory> standIns = {
        {"SynthProcessor", Composed<0, P<34>, P<34>, P<3>, P<3>, P<14>, P<14>, P<2047>, P<86>>},
        {"VozarOdu", Composed<7, P<456>, P<456>, P<456>, P<456>, P<51>, P<117>, P<12>, P<12>, P<12>, P<12>>},
        {"Pedal", Varied<2, 3, P<1>, P<16>, P<18>, P<23>, P<32>, P<13>, P<61>, P<18>, P<18>, P<36>, P<33>, P<28>,
                         P<14>, P<20>, P<100>, P<18>>},
        {"Flanger", Composed<2, P<16>>},
        {"Compressor", [](const ContainerRow&, const TableBuilt& b) { return Make<CompressorShape>(b.mModuleName); }},
        {"Phaser", Composed<7, P<25>>},
        {"AnalogDelay", Composed<8, P<25>>},
        {"SweepGenerator", Composed<6, P<25>>},
        {"Distortion",
         [](const ContainerRow& row, const TableBuilt& b) {
             const auto& m = row.mMembers;
             return Make<VariantWithExtras<0, 6, IOSubset<P<16>, 10, 2>, P<7>, IOSubset<P<12>, 6, 2>, P<6>,
                                           DryWetSubset<P<9>, 5>, DryWetSubset<P<4>, 6>>>(
                 b.mModuleName, ProbeSpec{ModuleNameOf(m[0]), 10, 4}, SpecOf(m[1]), ProbeSpec{ModuleNameOf(m[2]), 6, 4},
                 SpecOf(m[3]), dsp::MemberArgs(ModuleNameOf(m[4]), ProbeSpec{ModuleNameOf(m[4]), 4, 4}),
                 dsp::MemberArgs(ModuleNameOf(m[5]), ProbeSpec{ModuleNameOf(m[5]), 5, 4}));
         }},
        {"VozarOduEngine::KelvorDisto",
         [](const ContainerRow&, const TableBuilt& b) {
             return Make<DryWetSubset<P<9>, 5>>(b.mModuleName, ProbeSpec{b.mModuleName, 4, 4});
         }},
        {"TapeDisto",
         [](const ContainerRow&, const TableBuilt& b) {
             return Make<DryWetSubset<P<4>, 6>>(b.mModuleName, ProbeSpec{b.mModuleName, 5, 4});
         }},
        {"Reverb", Composed<5, P<13>>},
        {"StereoPan", Composed<6, P<25>, P<5>>},
        {"Limiter", Varied<0, 8, CompressorShape>},
        {"SpaceEchoWrapper", Composed<1, P<13>>},
        {"CryWah",
         [](const ContainerRow&, const TableBuilt& b) {
             return Make<WithDryWet<P<19>, 0, 2, 0>>(b.mModuleName, ProbeSpec{b.mModuleName, 2, 2});
         }},
        {"AutoWah", Composed<5, P<2>, P<12>>},
        {"AnalogPhaserWithDryWet",
         [](const ContainerRow&, const TableBuilt& b) {
             return Make<WithDryWet<P<99>, 0, 2, 0>>(b.mModuleName, ProbeSpec{b.mModuleName, 2, 2});
         }},
        {"AnalogPhaser", Composed<7, P<92>>},
        {"OmbrelModule", Composed<3, P<29>, P<29>, P<31>>},
        {"BiPhase", Composed<2, P<27>>},
        {"PhaserMutron", Composed<9, P<18>>},
        {"MultiModeFilterPresetChromaryFilter",
         [](const ContainerRow&, const TableBuilt& b) {
             return Make<dsp::MultiModeFilterPresetChromaryFilter>(b.mModuleName);
         }},
        {"Amplifier", Varied<2, 2, P<1>, P<11>, P<32>>},
        {"ConvoReverbVariant", Varied<0, 5, P<56>, P<56>>},
        {"ConvoReverbWrapper<true>", Composed<10, P<10>, P<18>, P<18>>},
    };
    return standIns;
}

// The table is consistent with itself: ranges follow each other, totals add up, and a member
// that is built on another row's container has that row's resulting count.
TEST(ContainerTable, RowsAddUpAndAgreeWithEachOther)
{
    std::map<std::string, unsigned> built;
    for (const ContainerRow& row : ContainerTable())
        for (const TableBuilt& b : row.mBuilt)
            built[b.mType] = b.mNumParams;
    ASSERT_EQ(ContainerTable().size(), 24u);
    for (const ContainerRow& row : ContainerTable())
    {
        unsigned next = 0;
        for (const TableMember& m : row.mMembers)
        {
            if (m.mNumParams == 0)
                continue;
            EXPECT_EQ(m.mFirst, next) << m.mType;
            EXPECT_EQ(m.mLast + 1 - m.mFirst, m.mNumParams) << m.mType;
            next = m.mLast + 1;
            if (built.count(m.mType) != 0)
            {
                EXPECT_EQ(built[m.mType], m.mNumParams) << m.mType;
            }
        }
        EXPECT_EQ(next, row.mTotal) << row.mMembers[0].mType;
        for (const TableBuilt& b : row.mBuilt)
            EXPECT_EQ(row.mTotal + b.mAdded, b.mNumParams) << b.mType;
    }
}

const std::set<std::string>& NestedStandIns()
{
    static const std::set<std::string> nested = {"VozarOduEngine::KelvorDisto", "TapeDisto", "Compressor"};
    return nested;
}

// Every row built on the templates: counts, channel counts, and names at both ends of every
// member's range and at the first additional parameter; the index after the last is out of range.
TEST(ContainerTable, TemplatesReproduceEveryRow)
{
    // A probe names its parameters "P<i>"; a member that stands in as a container of its own
    // (or a real class) is checked by its path only.
    const auto probeName = [](const TableBuilt& b) {
        return [&b](const TableMember& m, unsigned local) {
            if (NestedStandIns().count(m.mType) != 0 || std::string(b.mType) == "MultiModeFilterPresetChromaryFilter")
                return std::string();
            return std::string(b.mModuleName) + "_" + ModuleNameOf(m) + "_P" + std::to_string(local);
        };
    };
    for (const ContainerRow& row : ContainerTable())
        for (const TableBuilt& b : row.mBuilt)
        {
            const auto factory = StandIns().find(b.mType);
            ASSERT_NE(factory, StandIns().end()) << b.mType;
            Made made = factory->second(row, b);
            ExpectMatchesRow(*made.mModule, made.mNumParams, made.mCount, b.mType, probeName(b));
        }
}

// The pedal's variant hands each alternative the shared channels 0-2 (or fewer) and its own
// channels after them; a context with one channel fewer than 61 is refused.
TEST(ContainerTable, PedalAlternativesReceiveTheirInputChannels)
{
    const ContainerRow& row = ContainerTable()[2];
    const TableBuilt& b = row.mBuilt[0];
    Made made = StandIns().at("Pedal")(row, b);
    auto& pedal = static_cast<VariantWithExtras<2, 3, P<1>, P<16>, P<18>, P<23>, P<32>, P<13>, P<61>, P<18>, P<18>,
                                                P<36>, P<33>, P<28>, P<14>, P<20>, P<100>, P<18>>&>(*made.mModule);
    pedal.Init(kBlock, kRate);
    dsp::test::BlockHarness harness(61, 2, kBlock);
    for (unsigned c = 0; c < 61; ++c)
        harness.Fill(c, static_cast<float>(c));
    using Pedal = std::remove_reference_t<decltype(pedal)>;
    const unsigned typeIndex = Pedal::kFirstControl + Pedal::kModuleType;
    for (unsigned type = 0; type < 16; ++type)
    {
        pedal.SetParameterValue(typeIndex, static_cast<float>(type));
        ASSERT_TRUE(dsp::RunModuleBlock(pedal, harness.Context()));
        std::vector<unsigned> seen;
        pedal.VisitMember(type, [&](dsp::Module& m) {
            // Input c of the harness carries the value c.
            const auto& record = dynamic_cast<ProbeRecord&>(m);
            EXPECT_EQ(record.mProcesses, 1);
            for (unsigned i = 0; i < record.mSeenInputCount; ++i)
                seen.push_back(static_cast<unsigned>(record.mSeenInputs[i]));
        });
        EXPECT_EQ(seen, PedalInputLayout()[type]) << type;
    }
    dsp::ModuleProcessContext narrow = harness.Context();
    narrow.mInputCount = 60;
    EXPECT_TRUE(pedal.UpdateParameters(narrow));
    EXPECT_FALSE(pedal.Process(narrow));
}

} // namespace
} // namespace Quorvel::engine::test
