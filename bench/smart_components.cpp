// Painting a tree of smart components: a 1200 x 800 editor page of 2,000 widgets (rounded
// background, border, two-letter caption) at scale 1 and 2, and the repaint of one widget, each
// beside the same page made of plain JUCE components with the same look.

#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Quorvel::JuceQuorvelLib;

constexpr int kPageW = 1200, kPageH = 800;
constexpr int kColumns = 50, kRows = 40;
constexpr int kCellW = kPageW / kColumns, kCellH = kPageH / kRows;
const juce::Colour kFill(0xFF2A3440);
const juce::Colour kBorder(0xFFB0B8C0);
const juce::Colour kCaption(0xFFFFFFFF);
constexpr float kRadius = 3.f;

void InitialiseJuce()
{
    static const juce::ScopedJuceInitialiser_GUI kJuce;
}

juce::Rectangle<int> CellBounds(int i)
{
    return {(i % kColumns) * kCellW + 1, (i / kColumns) * kCellH + 1, kCellW - 2, kCellH - 2};
}

std::string Caption(int i)
{
    return {static_cast<char>('A' + i % 26), static_cast<char>('a' + (i / 26) % 26)};
}

struct SmartPage
{
    SmartPage()
    {
        root.setBounds(0, 0, kPageW, kPageH);
        root.GetBackground().SetColour(juce::Colour(0xFF101418));
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            auto w = std::make_unique<SmartComponent>("w" + std::to_string(i));
            w->setBounds(CellBounds(i));
            w->GetBackground().SetColour(kFill);
            w->GetBorder().SetColour(kBorder);
            w->GetBorder().SetThickness(1.f);
            w->SetBorderEnabled(true);
            w->SetCornerSize(kRadius);
            w->SetRoundedCorners(15);
            w->SetTextColour(kCaption);
            w->GetTextPart().SetFontSize(11.f);
            w->SetText(Caption(i));
            root.addAndMakeVisible(*w);
            root.AddNamedChild(std::move(w));
        }
    }
    SmartComponent root{"page"};
};

class PlainWidget : public juce::Component
{
public:
    explicit PlainWidget(std::string caption) : mCaption(std::move(caption)) {}
    void paint(juce::Graphics& g) override
    {
        const auto area = getLocalBounds().toFloat();
        g.setColour(kFill);
        g.fillRoundedRectangle(area, kRadius);
        g.setColour(kCaption);
        g.setFont(11.f);
        g.drawText(mCaption, area, juce::Justification::centred, false);
        g.setColour(kBorder);
        g.drawRoundedRectangle(area.reduced(0.5f), kRadius, 1.f);
    }

private:
    juce::String mCaption;
};

struct PlainPage
{
    PlainPage()
    {
        root.setBounds(0, 0, kPageW, kPageH);
        for (int i = 0; i < kColumns * kRows; ++i)
        {
            widgets.push_back(std::make_unique<PlainWidget>(Caption(i)));
            widgets.back()->setBounds(CellBounds(i));
            root.addAndMakeVisible(*widgets.back());
        }
    }
    struct Root : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF101418)); }
    } root;
    std::vector<std::unique_ptr<PlainWidget>> widgets;
};

void Paint(benchmark::State& state, juce::Component& root, float scale, juce::Rectangle<int> area)
{
    juce::Image image(juce::Image::ARGB, juce::roundToInt(area.getWidth() * scale),
                      juce::roundToInt(area.getHeight() * scale), true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.setOrigin(-area.getX(), -area.getY());
        g.reduceClipRegion(area);
        root.paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(0, 0));
    }
}

void SmartPageFull(benchmark::State& state)
{
    InitialiseJuce();
    SmartPage page;
    Paint(state, page.root, static_cast<float>(state.range(0)), page.root.getLocalBounds());
}
BENCHMARK(SmartPageFull)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void PlainPageFull(benchmark::State& state)
{
    InitialiseJuce();
    PlainPage page;
    Paint(state, page.root, static_cast<float>(state.range(0)), page.root.getLocalBounds());
}
BENCHMARK(PlainPageFull)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One widget's repaint: the dirty area is its painting bounds.
void SmartWidgetRepaint(benchmark::State& state)
{
    InitialiseJuce();
    SmartPage page;
    Paint(state, page.root, 1.f, page.root.GetNamedChildren()[kColumns * kRows / 2].child->GetPaintingBounds());
}
BENCHMARK(SmartWidgetRepaint)->Unit(benchmark::kMicrosecond);

void PlainWidgetRepaint(benchmark::State& state)
{
    InitialiseJuce();
    PlainPage page;
    Paint(state, page.root, 1.f, page.widgets[kColumns * kRows / 2]->getBounds());
}
BENCHMARK(PlainWidgetRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
