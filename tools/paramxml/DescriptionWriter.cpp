#include "tools/paramxml/DescriptionWriter.h"

#include "basictools/CException.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace Quorvel::tools {

namespace {

constexpr const char* kMandatoryHostParameters[] = {"VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff"};

std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Shortest text that reads back to the same value: stable across runs and platforms.
template <typename T>
std::string Number(T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void Attribute(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += Escape(value);
    out += '"';
}

std::string SectionLabel(bool host) { return host ? "host" : "internal"; }

struct Claims
{
    std::map<std::string, std::string> mByName; // engine name -> who claimed it

    void Claim(const std::string& name, const std::string& who)
    {
        auto [it, inserted] = mByName.emplace(name, who);
        if (!inserted)
            QUORVEL_THROW("overlay: engine parameter \"" + name + "\" is claimed by " + it->second + " and by " + who);
    }
    bool Has(const std::string& name) const { return mByName.count(name) != 0; }
};

// Item texts of a parameter: the overlay's, or for a parameter taken by a pattern whose engine
// reports a value count, a switch's Off/On or the value numbers.
std::vector<std::string> ItemsOf(const DescribedParameter& parameter)
{
    const OverlayEntry& entry = *parameter.mEntry;
    if (!entry.mItems.empty() || !entry.mIsPattern || parameter.mEngine == nullptr ||
        parameter.mEngine->mDiscreteValueCount <= 0)
        return entry.mItems;
    const int32_t count = parameter.mEngine->mDiscreteValueCount;
    if (count == 2)
        return {"Off", "On"};
    std::vector<std::string> items;
    for (int32_t k = 0; k < count; ++k)
        items.push_back(std::to_string(k));
    return items;
}

void WriteParameter(std::string& out, const DescribedParameter& parameter, bool host)
{
    const OverlayEntry& entry = *parameter.mEntry;
    const EngineParameter* engine = parameter.mEngine;
    const std::vector<std::string> items = ItemsOf(parameter);
    out += "    <param";
    Attribute(out, "name", parameter.mName);
    if (!entry.mDisplayName.empty())
        Attribute(out, "display_name", entry.mDisplayName);
    if (!entry.mShortDisplayName.empty())
        Attribute(out, "short_display_name", entry.mShortDisplayName);
    if (!entry.mParentGroup.empty())
        Attribute(out, "parent_group_name", entry.mParentGroup);
    if (!entry.mGroup.empty())
        Attribute(out, "group_name", entry.mGroup);
    if (!entry.mDescription.empty())
        Attribute(out, "text_desc", entry.mDescription);
    if (!entry.mUnit.empty())
        Attribute(out, "unit", entry.mUnit);
    if (engine == nullptr)
        Attribute(out, "transmittedtoprocessor", "0");
    else if (engine->mName != parameter.mName)
        Attribute(out, "processor_paramname", engine->mName);

    const bool isData = engine != nullptr && engine->mIsData;
    if (isData) {
        Attribute(out, "datasize", std::to_string(engine->mDataSize));
    } else if (items.empty()) {
        std::string mapping = entry.mMapping;
        double minimum = entry.mMin.value_or(0.0);
        double maximum = entry.mMax.value_or(1.0);
        // A range the engine reports itself is shown as it is when the overlay gives none.
        if (mapping.empty() && engine != nullptr && (engine->mMinimum != 0.0f || engine->mMaximum != 1.0f)) {
            mapping = "linear";
            minimum = engine->mMinimum;
            maximum = engine->mMaximum;
        }
        if (!mapping.empty()) {
            Attribute(out, "mapping", mapping);
            Attribute(out, "mapping-min", Number(minimum));
            Attribute(out, "mapping-max", Number(maximum));
        }
        if (entry.mPrecision)
            Attribute(out, "mapping-precision", std::to_string(*entry.mPrecision));
        if (entry.mDefault)
            Attribute(out, "defaultvalmapped", Number(*entry.mDefault));
        else
            Attribute(out, "defaultvalnorm", Number(engine != nullptr ? engine->mInitialValue : 0.0f));
    } else {
        const auto last = static_cast<long>(items.size()) - 1;
        long index = 0;
        if (engine != nullptr && last > 0)
            index = std::clamp(std::lround(engine->mInitialValue * static_cast<float>(last)), 0L, last);
        Attribute(out, "default_item", std::to_string(index));
    }

    if (host && !entry.mAutomatable)
        Attribute(out, "automatable", "0");
    if (host && entry.mMidiAssignable)
        Attribute(out, "midiassignable", *entry.mMidiAssignable ? "1" : "0");
    if (entry.mSavedInPrefFile)
        Attribute(out, "savedinpreffile", "1");
    if (entry.mNotSetModified)
        Attribute(out, "notsetmodified", "1");
    if (!entry.mSaved) {
        Attribute(out, "savedinstate", "0");
        Attribute(out, "savedinpreset", "0");
    }
    if (entry.mIgnoreOnLoad)
        Attribute(out, "ignoreonload", "1");
    if (entry.mEngineListener)
        Attribute(out, "enginelistener", "1");

    if (items.empty() || isData) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const auto& item : items) {
        out += "      <item";
        Attribute(out, "text", item);
        out += "/>\n";
    }
    out += "    </param>\n";
}

} // namespace

DescriptionPlan PlanDescription(const EngineDescription& engine, const ParamOverlay& overlay)
{
    Claims claims;
    std::vector<std::string> problems;

    // Exact names first, so that a pattern never takes a parameter an entry names itself.
    for (bool host : {true, false}) {
        const auto& entries = host ? overlay.mHost : overlay.mInternal;
        for (const auto& entry : entries) {
            if (entry.mIsPattern)
                continue;
            const EngineParameter* found = engine.Find(entry.EngineName());
            const bool shared = !entry.mEngineName.empty() && entry.mEngineName != entry.mName;
            if (entry.mInEngine && found == nullptr)
                problems.push_back(SectionLabel(host) + " entry \"" + entry.mName + "\": the engine has no parameter \"" +
                                   entry.EngineName() + "\"");
            else if (shared && engine.Find(entry.mName) != nullptr)
                problems.push_back(SectionLabel(host) + " entry \"" + entry.mName +
                                   "\": the engine has a parameter of that name, drop \"engineName\"");
            else if (!entry.mInEngine && found != nullptr)
                problems.push_back(SectionLabel(host) + " entry \"" + entry.mName +
                                   "\": marked as not in the engine, but the engine has it");
            else if (found != nullptr && found->mIsData && (host || !entry.mItems.empty() || !entry.mMapping.empty()))
                problems.push_back(SectionLabel(host) + " entry \"" + entry.mName +
                                   "\": a data parameter is internal, without items or mapping");
            // Engines that report their value counts get them checked here; the others are
            // checked against the statically built instrument by the tests.
            if (found != nullptr && found->mDiscreteValueCount > 0 &&
                entry.mItems.size() != static_cast<std::size_t>(found->mDiscreteValueCount))
                problems.push_back(SectionLabel(host) + " entry \"" + entry.mName + "\": " +
                                   std::to_string(entry.mItems.size()) + " item texts for " +
                                   std::to_string(found->mDiscreteValueCount) + " engine values");
            // A shared engine parameter stays claimed by its own entry.
            if (!shared)
                claims.Claim(entry.mName, SectionLabel(host) + " entry \"" + entry.mName + "\"");
        }
    }

    // Omissions next: a placeholder the engine repeats in every group stays out of all of them.
    for (const auto& omission : overlay.mOmitted) {
        std::size_t matched = 0;
        for (const auto& parameter : engine.mParameters)
            if (MatchesPattern(omission.mPattern, parameter.mName) && !claims.Has(parameter.mName)) {
                claims.Claim(parameter.mName, "omission \"" + omission.mPattern + "\"");
                ++matched;
            }
        if (matched == 0)
            problems.push_back("omission \"" + omission.mPattern + "\" matches no engine parameter");
    }

    // Internal patterns before host ones: they pick the engine's set-up parameters (configuration, meters)
    // out of a group that a broader host pattern then publishes.
    DescriptionPlan plan;
    for (bool host : {false, true}) {
        const auto& entries = host ? overlay.mHost : overlay.mInternal;
        auto& list = host ? plan.mHost : plan.mInternal;
        for (const auto& entry : entries) {
            if (!entry.mIsPattern) {
                list.push_back({entry.mName, &entry, entry.mInEngine ? engine.Find(entry.EngineName()) : nullptr});
                continue;
            }
            std::size_t matched = 0;
            for (const auto& parameter : engine.mParameters) {
                if (!MatchesPattern(entry.mName, parameter.mName) || claims.Has(parameter.mName))
                    continue;
                if (parameter.mIsData && host) {
                    problems.push_back("host pattern \"" + entry.mName + "\" takes the data parameter \"" +
                                       parameter.mName + "\"");
                    continue;
                }
                claims.Claim(parameter.mName, SectionLabel(host) + " pattern \"" + entry.mName + "\"");
                list.push_back({parameter.mName, &entry, &parameter});
                ++matched;
            }
            if (matched == 0)
                problems.push_back(SectionLabel(host) + " pattern \"" + entry.mName +
                                   "\" matches no engine parameter");
        }
    }

    std::size_t unclaimed = 0;
    for (const auto& parameter : engine.mParameters)
        if (!claims.Has(parameter.mName) && ++unclaimed <= 10)
            problems.push_back("engine parameter \"" + parameter.mName +
                               "\" is neither declared nor omitted in the overlay");
    if (unclaimed > 10)
        problems.push_back("... and " + std::to_string(unclaimed - 10) + " more undeclared engine parameters");

    for (const char* name : kMandatoryHostParameters)
        if (std::none_of(plan.mHost.begin(), plan.mHost.end(), [&](const auto& p) { return p.mName == name; }))
            problems.push_back(std::string("the host parameters must include \"") + name + "\"");

    if (!problems.empty()) {
        std::string message = "the overlay does not match the engine:";
        for (const auto& problem : problems)
            message += "\n  " + problem;
        QUORVEL_THROW(message);
    }

    // Hosts number parameters by position and the loader refuses an automatable parameter after
    // a non-automatable one.
    std::stable_partition(plan.mHost.begin(), plan.mHost.end(),
                          [](const DescribedParameter& p) { return p.mEntry->mAutomatable; });
    return plan;
}

std::string WriteDescription(const EngineDescription& engine, const ParamOverlay& overlay,
                             const std::string& overlayName)
{
    const DescriptionPlan plan = PlanDescription(engine, overlay);

    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out += "<!-- Generated by harlowe-paramxml from the engine \"" + Escape(engine.mFactoryName) + "\" (" +
           std::to_string(engine.mParameters.size()) + " parameters) and " + Escape(overlayName) +
           ". Do not edit: change the overlay and run harlowe-paramxml again. -->\n";
    out += "<rootnode";
    Attribute(out, "version", overlay.mDescriptionVersion);
    if (!overlay.mInstrumentVersion.empty())
        Attribute(out, "instrument_version_generated", overlay.mInstrumentVersion);
    out += ">\n  <processor";
    Attribute(out, "instance", overlay.mProcessorInstance);
    Attribute(out, "libname", overlay.mLibraryName);
    Attribute(out, "libpath", overlay.mLibraryPath);
    out += "/>\n  <vst>\n";
    for (const auto& parameter : plan.mHost)
        WriteParameter(out, parameter, true);
    out += "  </vst>\n  <internal>\n";
    for (const auto& parameter : plan.mInternal)
        WriteParameter(out, parameter, false);
    out += "  </internal>\n</rootnode>\n";
    return out;
}

} // namespace Quorvel::tools
