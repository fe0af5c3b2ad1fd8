// The relays of the editor's actions: one emission through a signal dispatcher to 16 targets
// whose slots take adapted arguments, a 1 KB data parameter split into 64 target blocks, one
// change of a parameter view-linked with 15 others, an A/B switch over the instrument's 2,118
// parameters, and the swap of two blocks of 64 parameters, some of them data.
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterControllerGenerator.h"
#include "jucequorvellib/src/actions/ABComparison.h"
#include "jucequorvellib/src/actions/ParamBlockModifier.h"
#include "jucequorvellib/src/actions/SignalDispatcher.h"
#include "jucequorvellib/src/actions/ViewLinked.h"
#include "jucequorvellib/src/actions/core/DataBlocks.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;

struct Target : Slots
{
    long sum = 0;
    Target()
    {
        RegisterSlot<void(int, int)>("Set", e_void_int_int, [this](int a, int b) { sum += a + b; });
    }
};

void BM_SignalDispatcherToSixteenAdaptedTargets(benchmark::State& state)
{
    std::vector<std::unique_ptr<Target>> targets;
    SignalDispatcher dispatcher("Relay", "SignalAllInt", 0, {});
    for (int i = 0; i < 16; ++i) {
        targets.push_back(std::make_unique<Target>());
        dispatcher.AddTarget(targets.back().get(), "T" + std::to_string(i), "Set($1, " + std::to_string(i) + ")");
    }
    dispatcher.CheckAndRecordSlots();
    const auto* relay = dispatcher.FindSlot<void(int)>("SignalAllInt");
    int value = 0;
    for (auto _ : state)
        (*relay)(++value);
    benchmark::DoNotOptimize(targets.front()->sum);
}
BENCHMARK(BM_SignalDispatcherToSixteenAdaptedTargets);

struct DataTargets final : ActionLogic::IDataBlockTargets
{
    std::vector<std::vector<std::uint8_t>> data = std::vector<std::vector<std::uint8_t>>(64, std::vector<std::uint8_t>(16));
    float GetValue(std::uint32_t) override { return 0.0F; }
    std::span<const std::uint8_t> GetData(std::uint32_t id) override { return data[id]; }
    void WriteValue(std::uint32_t, float, bool) override {}
    // A parameter of 16 bytes keeps its storage: the write copies in place, as a fixed-size data
    // parameter does.
    void WriteData(std::uint32_t id, std::span<const std::uint8_t> bytes) override
    {
        std::copy(bytes.begin(), bytes.end(), data[id].begin());
    }
};

void BM_DataBlocksOneKilobyteToSixtyFourTargets(benchmark::State& state)
{
    std::vector<std::uint8_t> source(1024);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<std::uint8_t>(i);
    std::vector<ActionLogic::DataBlock> blocks;
    for (std::uint32_t id = 0; id < 64; ++id)
        blocks.push_back({id, 16, 1});
    DataTargets targets;
    for (auto _ : state) {
        ++source[0];
        benchmark::DoNotOptimize(ActionLogic::SplitDataBlocks(source, blocks, targets));
    }
}
BENCHMARK(BM_DataBlocksOneKilobyteToSixtyFourTargets);

} // namespace

namespace {

// Parameters in a table, floats or data blocks; a write with notification reports back to the
// binding at once, as the plug-in's controllers do.
struct ParamTable
{
    explicit ParamTable(std::size_t count) : values(count, 0.0F), data(count) {}
    std::vector<float> values;
    std::vector<std::vector<std::uint8_t>> data; // empty: a float parameter
};

class TableController final : public DeclarativeUI::IParameterController
{
public:
    TableController(ParamTable& table, std::uint32_t id, DeclarativeUI::IViewControlled* binding)
        : mTable(table), mValues(table.values), mId(id), mBinding(binding)
    {
    }
    std::uint32_t GetParameterId() const override { return mId; }
    float GetNormalizedValue() const override { return mValues[mId]; }
    std::span<const std::uint8_t> GetDataValue() const override { return mTable.data[mId]; }
    bool IsData() const override { return !mTable.data[mId].empty(); }
    std::string GetValueAsText() const override { return {}; }
    bool HasDisplayName() const override { return false; }
    bool IsStepped() const override { return false; }
    int GetItemCount() const override { return 0; }
    int GetItemIndex() const override { return 0; }
    float GetPlainValue() const override { return mValues[mId]; }
    float GetDefaultValue() const override { return 0.0F; }
    std::string GetDisplayName() const override { return {}; }
    std::string GetParamName() const override { return {}; }
    std::string GetIdText() const override { return {}; }
    std::string GetValueText() const override { return {}; }
    std::string GetUnit() const override { return {}; }
    std::vector<std::string> GetItems() const override { return {}; }
    bool IsMidiLearnable() const override { return false; }
    bool IsMappableToMacro() const override { return false; }
    bool IsTransferable() const override { return false; }
    bool BeginGesture() override { return true; }
    bool EndGesture() override { return true; }
    bool SelectForAssignment(bool, bool) override { return false; }
    void SetDataFromGui(std::span<const std::uint8_t> bytes, bool notify) override
    {
        // Fixed-size data parameters keep their storage.
        std::copy_n(bytes.begin(), std::min(bytes.size(), mTable.data[mId].size()), mTable.data[mId].begin());
        if (notify)
            mBinding->OnParamChanged(mId);
    }
    void SetValueFromGui(bool notify, float value) override
    {
        mValues[mId] = value;
        if (notify)
            mBinding->OnParamChanged(mId);
    }
    bool IsSelectedForMidiAssignment() const override { return false; }
    bool IsBusy() const override { return false; }

private:
    ParamTable& mTable;
    std::vector<float>& mValues;
    std::uint32_t mId;
    DeclarativeUI::IViewControlled* mBinding;
};

class TableGenerator final : public DeclarativeUI::IParameterControllerGenerator
{
public:
    explicit TableGenerator(std::size_t count) : table(count), values(table.values) {}
    std::unique_ptr<DeclarativeUI::IParameterController>
    CreateParameterController(std::uint32_t id, SmartComponent*, DeclarativeUI::IViewControlled* binding) override
    {
        return std::make_unique<TableController>(table, id, binding);
    }
    void UpdateParameterController(DeclarativeUI::IParameterController*, std::uint32_t) override {}

    ParamTable table;
    std::vector<float>& values;
};

void BM_ViewLinkingOneChangeAcrossSixteenParameters(benchmark::State& state)
{
    TableGenerator generator(16);
    std::vector<std::uint32_t> ids(16);
    for (std::uint32_t i = 0; i < 16; ++i)
        ids[i] = i;
    ViewLinked link("Link", nullptr, &generator, ids, ViewLinked::SynchronousMode::Notified);
    float value = 0.0F;
    std::uint32_t changed = 0;
    for (auto _ : state) {
        value = value >= 1.0F ? 0.0F : value + 0.001F;
        changed = (changed + 1) % 16;
        generator.values[changed] = value;
        link.OnParamChanged(changed);
    }
    benchmark::DoNotOptimize(generator.values.back());
}
BENCHMARK(BM_ViewLinkingOneChangeAcrossSixteenParameters);

// Every compared parameter differs between the sides, so every switch writes all of them; a few
// are sample paths of 256 bytes.
void BM_ABSwitchOverTheInstrumentsParameters(benchmark::State& state)
{
    constexpr std::uint32_t kParameters = 2118;
    TableGenerator generator(kParameters + 1);
    for (std::uint32_t id = 0; id < kParameters; id += 100)
        generator.table.data[id].assign(256, 1);
    std::vector<std::uint32_t> ids(kParameters + 1);
    for (std::uint32_t id = 0; id <= kParameters; ++id)
        ids[id] = id;
    ABComparison comparison("AB", &generator, ids);
    comparison.onAllGUILoaded();
    for (std::uint32_t id = 0; id < kParameters; ++id) {
        generator.values[id] = 0.5F;
        comparison.OnParamChanged(id);
    }
    for (auto _ : state)
        comparison.SwitchStates();
    benchmark::DoNotOptimize(generator.values.front());
}
BENCHMARK(BM_ABSwitchOverTheInstrumentsParameters)->Unit(benchmark::kMicrosecond);

// Two blocks of 64 parameters, a quarter of them data blocks of 128 bytes.
void BM_BlockSwapOfSixtyFourParametersWithData(benchmark::State& state)
{
    TableGenerator generator(128);
    for (std::uint32_t id = 0; id < 128; id += 4)
        generator.table.data[id].assign(128, static_cast<std::uint8_t>(id));
    std::vector<std::uint32_t> ids(128);
    for (std::uint32_t id = 0; id < 128; ++id) {
        ids[id] = id;
        generator.values[id] = static_cast<float>(id) / 128.0F;
    }
    std::vector<ActionLogic::BlockGroup> groups{{ActionLogic::ModifierBlock{0, 64, {}, {}}}};
    ParamBlockModifier modifier("Blocks", &generator, std::move(ids), std::move(groups));
    modifier.SetMaxIndex(1);
    for (auto _ : state)
        modifier.SwapBlock(0, 1);
    benchmark::DoNotOptimize(generator.values.front());
}
BENCHMARK(BM_BlockSwapOfSixtyFourParametersWithData)->Unit(benchmark::kMicrosecond);

} // namespace
