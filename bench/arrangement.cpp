// The arranging actions: a layout restacking 200 items and distributing its length among them,
// and one evaluation of an expression over 20 variables.
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/actions/Layout.h"
#include "jucequorvellib/src/actions/MovingLayout.h"
#include "jucequorvellib/src/actions/core/ExpressionTable.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib;

struct Column
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<SmartComponent> container = std::make_unique<SmartComponent>("box");
    std::unique_ptr<Layout> layout;

    explicit Column(int count)
    {
        container->setSize(200, 20 * count);
        Layout::LayoutAttribute attribute;
        attribute.container = container.get();
        for (int i = 0; i < count; ++i) {
            auto child = std::make_unique<SmartComponent>("item" + std::to_string(i));
            child->setBounds(0, 20 * i, 200, 20);
            Layout::LayoutItem item;
            item.component = child.get();
            ActionLogic::LayoutSlot slot;
            slot.length = 20.0F;
            attribute.items.push_back(item);
            attribute.slots.push_back(slot);
            container->AddNamedChild(std::move(child));
        }
        layout = std::make_unique<Layout>("bench", std::move(attribute));
        layout->onAllGUILoaded();
    }
    ~Column() { layout.reset(); }
};

void BM_LayoutRestackOfTwoHundredItems(benchmark::State& state)
{
    Column column(200);
    SmartComponent* first = column.layout->GetItems().front().component;
    int height = 20;
    for (auto _ : state) {
        // Each pass moves every item below the first one.
        height = height == 20 ? 24 : 20;
        first->setSize(200, height);
        benchmark::DoNotOptimize(column.container->getHeight());
    }
}
BENCHMARK(BM_LayoutRestackOfTwoHundredItems)->Unit(benchmark::kMicrosecond);

void BM_LayoutDistributionOfTwoHundredItems(benchmark::State& state)
{
    Column column(200);
    int height = 4000;
    for (auto _ : state) {
        height = height == 4000 ? 3000 : 4000;
        column.container->setSize(200, height);
        benchmark::DoNotOptimize(column.layout->GetItems().back().component->getY());
    }
}
BENCHMARK(BM_LayoutDistributionOfTwoHundredItems)->Unit(benchmark::kMicrosecond);

void BM_AnimatedLayoutTickWithFiftyMovingItems(benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    auto container = std::make_unique<SmartComponent>("box");
    container->setSize(200, 1000);
    Layout::LayoutAttribute attribute;
    attribute.container = container.get();
    for (int i = 0; i < 51; ++i) {
        auto child = std::make_unique<SmartComponent>("item" + std::to_string(i));
        child->setBounds(0, 20 * i, 200, 20);
        child->setVisible(true);
        attribute.items.push_back(Layout::LayoutItem{child.get(), false});
        attribute.slots.emplace_back();
        container->AddNamedChild(std::move(child));
    }
    auto layout = std::make_unique<AnimatedLayout>("bench", std::move(attribute));
    std::int64_t now = 1;
    layout->SetClock([&now] { return now; });
    // A move that lasts for the whole run: every tick moves the 50 items below the first.
    layout->SetTime(1 << 30);
    layout->onAllGUILoaded();
    layout->GetItems().front().component->setSize(200, 60);
    for (auto _ : state) {
        now += 1000000;
        layout->timerCallback();
    }
    benchmark::DoNotOptimize(layout->GetMoves().size());
    layout->stopTimer();
    layout.reset();
}
BENCHMARK(BM_AnimatedLayoutTickWithFiftyMovingItems)->Unit(benchmark::kMicrosecond);

void BM_ExpressionOfTwentyVariables(benchmark::State& state)
{
    ActionLogic::ExpressionTable table(false);
    std::string formula;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "v" + std::to_string(i);
        table.SetDouble(name, i + 0.5);
        formula += (i == 0 ? "" : (i % 3 == 0 ? " - " : (i % 3 == 1 ? " + " : " * "))) + name;
    }
    double sum = 0.0;
    for (auto _ : state) {
        table.SetDouble("v7", sum > 1e9 ? 0.0 : 7.5);
        sum += table.EvaluateNumber(formula);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_ExpressionOfTwentyVariables);

} // namespace
