// Expansion of a 1,000-pass `for` element the way the GUI builder runs it: every pass binds the
// loop names and reads the content's attributes through the getters.
#include "basictools/ui/BasicShared.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/ui/XmlNodeExpansion.h"
#include "basictools/xml/XmlDocument.h"

#include <benchmark/benchmark.h>

#include <string>

namespace Quorvel {
class Signals
{
};
class Slots
{
};
} // namespace Quorvel

namespace {

class BenchShared : public Quorvel::BasicShared
{
public:
    Quorvel::Signals* FindSignals(const std::string&) override { return nullptr; }
    Quorvel::Slots* FindSlots(const std::string&) override { return nullptr; }
};

void ExpandThousandElementFor(benchmark::State& state)
{
    const bool referenceSyntax = state.range(0) != 0;
    const std::string xml = referenceSyntax
                                ? "<for src=\"i\" from=\"1\" to=\"1000\" src2=\"col\" from2=\"0\" to2=\"999\">"
                                  "<knob title=\"knob_${i}\" x=\"${col} * KNOB_W\" y=\"MARGIN\"/></for>"
                                : "<for src=\"i\" from=\"1\" to=\"1000\" src2=\"col\" from2=\"0\" to2=\"999\">"
                                  "<knob title=\"knob_i\" x=\"col * KNOB_W\" y=\"MARGIN\"/></for>";
    const auto document = Quorvel::XmlDocument::FromString(xml, false);
    BenchShared shared;
    shared.mReferenceSyntax = referenceSyntax;
    shared.mDoubleConstants = {{"KNOB_W", 48.0}, {"MARGIN", 6.0}};
    shared.mStringConstants = {{"STYLE", "dark"}};
    std::int64_t passes = 0;
    for (auto _ : state) {
        auto sources = Quorvel::XMLUtils::ParseForLoop(document->Root(), shared);
        while (Quorvel::XMLUtils::ApplyForIterations(sources, shared, true)) {
            for (auto* child : Quorvel::XMLUtils::ChildrenNamed(document->Root(), {})) {
                benchmark::DoNotOptimize(Quorvel::XMLUtils::GetStringAttribute(shared, "title", child, nullptr));
                benchmark::DoNotOptimize(Quorvel::XMLUtils::EvaluateWithConstants(shared, child->first_attribute("x")->value()));
                benchmark::DoNotOptimize(Quorvel::XMLUtils::GetIntAttribute("y", child, nullptr, 0, shared.mDoubleConstants));
            }
            ++passes;
        }
    }
    state.SetItemsProcessed(passes);
}
BENCHMARK(ExpandThousandElementFor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void ExpandThousandReplaceDuplicates(benchmark::State& state)
{
    const auto document = Quorvel::XmlDocument::FromString(
        "<array><replace src=\"i\" from=\"1\" to=\"1000\" src2=\"col\" from2=\"0\"/><knob title=\"k\"/></array>", false);
    BenchShared shared;
    shared.mReferenceSyntax = true;
    shared.mStringConstants = {{"i", ""}, {"col", ""}};
    std::int64_t children = 0;
    for (auto _ : state) {
        Quorvel::XMLUtils::ForEachExpandedChild(document->Root(), shared, "", [&](auto*) { ++children; }, true);
    }
    state.SetItemsProcessed(children);
}
BENCHMARK(ExpandThousandReplaceDuplicates)->Unit(benchmark::kMicrosecond);

} // namespace
