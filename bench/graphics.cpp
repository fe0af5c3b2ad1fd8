// Painting a widget's look and its shadows with JUCE's software renderer: the component drawable
// against the same look drawn by plain JUCE calls, the path shadow against juce::DropShadow, and
// a cached component effect.

#include "jucequorvellib/src/graphics/ADrawable.h"
#include "jucequorvellib/src/graphics/ComponentFXStack.h"
#include "jucequorvellib/src/graphics/ShadowRasteriser.h"

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

namespace {

using namespace Quorvel::JuceQuorvelLib;

constexpr int kW = 200;
constexpr int kH = 60;
const juce::Colour kTop(0xFF3A4A5A);
const juce::Colour kBottom(0xFF101820);
const juce::Colour kBorder(0xFFE0E0E0);
const juce::Colour kCaption(0xFFFFFFFF);
constexpr float kRadius = 8.f;
constexpr float kThickness = 2.f;

void InitialiseJuce()
{
    static const juce::ScopedJuceInitialiser_GUI kJuce;
}

juce::Image MakeImage(int w, int h)
{
    return juce::Image(juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
}

// A button look: a top-to-bottom gradient, a rounded border and a centred caption.
void ComponentDrawable(benchmark::State& state)
{
    InitialiseJuce();
    ADrawable drawable("button");
    FilledDrawable& background = drawable.GetBackground();
    background.GetEditableGradient().mStops = {{0.f, kTop.getARGB()}, {1.f, kBottom.getARGB()}};
    background.SetUsesGradient(true);
    drawable.GetBorder().SetThickness(kThickness);
    drawable.GetBorder().SetColour(kBorder);
    drawable.SetBorderEnabled(true);
    drawable.SetCornerSize(kRadius);
    drawable.SetRoundedCorners(15);
    drawable.SetText("Caption");
    drawable.SetTextColour(kCaption);
    drawable.SetBounds({0.f, 0.f, static_cast<float>(kW), static_cast<float>(kH)});
    juce::Image image = MakeImage(kW, kH);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        drawable.Draw(g);
        benchmark::DoNotOptimize(image.getPixelAt(kW / 2, kH / 2));
    }
}
BENCHMARK(ComponentDrawable)->Unit(benchmark::kMillisecond);

// The same look in plain JUCE calls: the reference the drawable is measured against.
void PlainJuceLook(benchmark::State& state)
{
    InitialiseJuce();
    juce::Image image = MakeImage(kW, kH);
    const juce::Font font(14.f);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        const juce::Rectangle<float> area(0.f, 0.f, static_cast<float>(kW), static_cast<float>(kH));
        juce::Path outline;
        outline.addRoundedRectangle(area, kRadius + kThickness);
        g.setGradientFill(juce::ColourGradient(kTop, 0.f, 0.f, kBottom, 0.f, static_cast<float>(kH), false));
        g.fillPath(outline);
        g.setColour(kCaption);
        g.setFont(font);
        g.drawText("Caption", area, juce::Justification::centred, false);
        g.setColour(kBorder);
        g.drawRoundedRectangle(area.reduced(kThickness / 2.f), kRadius, kThickness);
        benchmark::DoNotOptimize(image.getPixelAt(kW / 2, kH / 2));
    }
}
BENCHMARK(PlainJuceLook)->Unit(benchmark::kMillisecond);

juce::Path ShadowShape()
{
    juce::Path path;
    path.addRoundedRectangle(20.f, 20.f, static_cast<float>(kW), static_cast<float>(kH), kRadius);
    return path;
}

void PathShadow(benchmark::State& state)
{
    InitialiseJuce();
    juce::Image image = MakeImage(kW + 40, kH + 40);
    const juce::Path shape = ShadowShape();
    const ShadowDescriptor shadow{juce::Colours::black.withAlpha(0.6f), 10, {2, 3}};
    for (auto _ : state)
    {
        juce::Graphics g(image);
        DrawShadowForPath(shadow, g, shape, false);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(PathShadow)->Unit(benchmark::kMillisecond);

void JuceDropShadow(benchmark::State& state)
{
    InitialiseJuce();
    juce::Image image = MakeImage(kW + 40, kH + 40);
    const juce::Path shape = ShadowShape();
    const juce::DropShadow shadow(juce::Colours::black.withAlpha(0.6f), 10, {2, 3});
    for (auto _ : state)
    {
        juce::Graphics g(image);
        shadow.drawForPath(g, shape);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(JuceDropShadow)->Unit(benchmark::kMillisecond);

// A drop shadow rendered once and then drawn from its image, as on every repaint.
void CachedEffect(benchmark::State& state)
{
    InitialiseJuce();
    juce::Component owner;
    owner.setBounds(20, 20, kW, kH);
    ComponentDropShadow effect(owner, 0, {true, juce::Colours::black, 10.f, {2, 3}, false});
    effect.mAllowApproximation = false;
    juce::Image image = MakeImage(kW + 40, kH + 40);
    const juce::Rectangle<int> bounds = effect.GetArea() - owner.getPosition();
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.setOrigin(owner.getPosition());
        effect.Draw(g, bounds);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(CachedEffect)->Unit(benchmark::kMillisecond);

} // namespace
