// The generated parameter descriptions against the engines they describe: each checked-in file
// is what the generator writes today from the built engine and the overlay (so a change to the
// engine fails here, not silently in a host), it loads through the contents loader, every
// engine name it declares exists in the engine, and its host order is frozen.
#include "tools/paramxml/DescriptionWriter.h"

#include "support/TempFolder.h"
#include "tests/engine/processor/instrument/TestInstrument.h"
#if __has_include("engine/processor/HarloweProcessor.h")
#include "engine/processor/HarloweProcessor.h"
#endif
#include "tests/tools/paramxml/EngineValueCounts.h"
#include "wrapperlib/QuorvelProcessor/LoaderTestSupport.h"
#include "wrapperlib/src/VST3/InstrumentVersion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace Quorvel::test {
namespace {

using namespace Quorvel::tools;

const std::string kRoot = HARLOWE_SOURCE_ROOT;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

struct DescriptionCase
{
    const char* mLabel;
    std::string mEngine;      // built engine library
    std::string mOverlay;     // hand-kept overlay (repository path)
    std::string mDescription; // checked-in generated file (repository path)
    std::string mHostOrder;   // checked-in list of the declared host names in host-id order
};

void PrintTo(const DescriptionCase& c, std::ostream* out) { *out << c.mLabel; }

// Contents files are read once per process and their result kept per path: every read in these
// tests goes through a copy of its own.
std::string FreshCopy(const TempFolder& folder, const std::string& repositoryPath, std::uint32_t instrument)
{
    return folder.WriteText("read" + std::to_string(instrument) + ".xml", ReadFile(kRoot + "/" + repositoryPath))
        .string();
}

std::vector<DescriptionCase> Cases()
{
    std::vector<DescriptionCase> cases{{"TestInstrument", HARLOWE_TEST_INSTRUMENT_PATH,
                                        "tests/tools/paramxml/fixtures/TestInstrumentOverlay.json",
                                        "tests/tools/paramxml/fixtures/TestInstrument.xml",
                                        "tests/tools/paramxml/fixtures/TestInstrumentHostOrder.txt"}};
#ifdef HARLOWE_ENGINE_LIBRARY_PATH
    cases.push_back({"Harlowe", HARLOWE_ENGINE_LIBRARY_PATH, "data/resources/HarloweOverlay.json",
                     "data/resources/Harlowe.xml", "tests/tools/paramxml/fixtures/HarloweHostOrder.txt"});
#endif
    return cases;
}

std::string RefreshCommand(const DescriptionCase& c)
{
    return "build/bin/harlowe-paramxml --engine " + c.mEngine + " --overlay " + c.mOverlay + " --output " +
           c.mDescription;
}

// The engine is read once per case for the whole program: opening it starts its threads.
const EngineDescription& Engine(const DescriptionCase& c)
{
    static std::map<std::string, EngineDescription> engines;
    auto found = engines.find(c.mEngine);
    if (found == engines.end())
        found = engines.emplace(c.mEngine, ReadEngineParameters(c.mEngine)).first;
    return found->second;
}

class GeneratedDescription : public ::testing::TestWithParam<DescriptionCase>
{
protected:
    void SetUp() override
    {
        // Until the instrument's description is first generated from its engine library.
        if (!std::filesystem::exists(kRoot + "/" + GetParam().mDescription))
            GTEST_SKIP() << GetParam().mDescription << " does not exist yet; create it with:\n  "
                         << RefreshCommand(GetParam());
        WrapperLib::ProcessorDescriptors::Instance()->Clear();
        static std::atomic<std::uint32_t> next{7000};
        mInstrument = next++;
    }

    int Load()
    {
        mLoader = std::make_unique<WrapperLib::ContentLoader>(mInstrument, true, std::vector<std::string>{});
        return mLoader->Load(FreshCopy(mFolder, GetParam().mDescription, mInstrument), "Reaper");
    }

    WrapperLib::ParameterDescriptors& Descriptors() const
    {
        return WrapperLib::InstrumentParamDescArray::GetInstrumentDescriptors(mInstrument);
    }

    // Host ids below the loader's first reserved parameter are the declared ones.
    std::vector<const WrapperLib::ParamDescriptor*> DeclaredHost() const
    {
        const uint32_t end = Descriptors().FindParamIdByName("VST_ProgramChange_0").value();
        std::vector<const WrapperLib::ParamDescriptor*> list;
        for (uint32_t id = 0; id < end; ++id)
            list.push_back(&Descriptors().GetDescriptor(id));
        return list;
    }
    std::vector<const WrapperLib::ParamDescriptor*> DeclaredInternal() const
    {
        // "CPU" is the first parameter the loader adds after the internal tree.
        const uint32_t end = Descriptors().FindParamIdByName("CPU").value();
        std::vector<const WrapperLib::ParamDescriptor*> list;
        for (uint32_t id = 0x80000000u; id < end; ++id)
            list.push_back(&Descriptors().GetDescriptor(id));
        return list;
    }

    LoaderLogCapture mLog;
    TempFolder mFolder{"harlowe_paramxml_read_"};
    std::uint32_t mInstrument = 0;
    std::unique_ptr<WrapperLib::ContentLoader> mLoader;
};

TEST_P(GeneratedDescription, IsWhatTheGeneratorWritesFromTheBuiltEngine)
{
    const auto& c = GetParam();
    const std::string expected =
        WriteDescription(Engine(c), LoadParamOverlay(kRoot + "/" + c.mOverlay),
                         std::filesystem::path(c.mOverlay).filename().string());
    const std::string current = ReadFile(kRoot + "/" + c.mDescription);
    if (current == expected)
        return;
    std::istringstream a(current), b(expected);
    std::string lineA, lineB;
    int line = 1;
    while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB)
        ++line;
    FAIL() << c.mDescription << " is out of date with the engine or the overlay (first difference at line "
           << line << ":\n  checked in: " << lineA << "\n  generated:  " << lineB
           << "\nReview the change, then refresh the file from the repository root with:\n  " << RefreshCommand(c);
}

TEST_P(GeneratedDescription, LoadsThroughTheContentsLoader)
{
    ASSERT_EQ(Load(), 1) << [&] {
        std::string lines;
        for (const auto& line : mLog.Matching("[XML]"))
            lines += line + "\n";
        return lines;
    }();
    EXPECT_EQ(WrapperLib::ProcessorDescriptors::Instance()->GetCount(), 1u);
    // The mandatory pair, never automated and never saved.
    for (const char* name : {"VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff"}) {
        const auto id = Descriptors().FindParamIdByName(name);
        ASSERT_TRUE(id.has_value()) << name;
        EXPECT_LT(*id, 0x80000000u) << name << " must be a host parameter";
        const auto& d = Descriptors().GetDescriptor(*id);
        EXPECT_FALSE(d.mHostFlags & WrapperLib::HostParamFlags::kCanAutomate) << name;
        EXPECT_FALSE(d.HasFlag(WrapperLib::ParamFlags::kSavedInPreset)) << name;
    }
}

TEST_P(GeneratedDescription, EveryDeclaredEngineNameExistsInTheEngine)
{
    ASSERT_EQ(Load(), 1);
    const auto& engine = Engine(GetParam());
    const auto plan = PlanDescription(engine, LoadParamOverlay(kRoot + "/" + GetParam().mOverlay));
    const auto host = DeclaredHost();
    const auto internal = DeclaredInternal();
    EXPECT_EQ(host.size(), plan.mHost.size());
    EXPECT_EQ(internal.size(), plan.mInternal.size());
    std::size_t bound = 0;
    for (const auto& list : {host, internal})
        for (const auto* d : list) {
            if (!d->IsTransmitted())
                continue;
            EXPECT_NE(engine.Find(d->mProcessorParamName), nullptr)
                << d->mName << " is sent to the engine as \"" << d->mProcessorParamName << "\", which it lacks";
            ++bound;
        }
    EXPECT_GT(bound, host.size()) << "most declared parameters reach the engine";
}

TEST_P(GeneratedDescription, HostIdsFollowTheFrozenOrder)
{
    ASSERT_EQ(Load(), 1);
    const auto& c = GetParam();
    std::vector<std::string> names;
    bool automatableRunEnded = false;
    for (const auto* d : DeclaredHost()) {
        names.push_back(d->mName);
        const bool automatable = (d->mHostFlags & WrapperLib::HostParamFlags::kCanAutomate) != 0;
        EXPECT_FALSE(automatable && automatableRunEnded) << d->mName << " is automatable after a non-automatable one";
        automatableRunEnded = automatableRunEnded || !automatable;
    }
    // Hosts store automation and MIDI mappings by parameter id, which is the position here: a
    // reordering would silently move every saved automation lane in users' projects.
    EXPECT_EQ(names, ReadLines(kRoot + "/" + c.mHostOrder))
        << "the host order of " << c.mDescription << " changed. Only when the change is intended (a new "
        << "product version that remaps ids), update " << c.mHostOrder << " to the new order.";
}

// The editor compares this text with the controller's version when it opens: a description
// without it (or with another) shows every user the "does not match its resources" message.
TEST(GeneratedDescriptionVersion, TheShippedDescriptionCarriesTheControllersInstrumentVersion)
{
    WrapperLib::ProcessorDescriptors::Instance()->Clear();
    LoaderLogCapture log;
    TempFolder folder{"harlowe_paramxml_version_"};
    WrapperLib::ContentLoader loader(6997, true, {});
    ASSERT_EQ(loader.Load(FreshCopy(folder, "data/resources/Harlowe.xml", 6997), "Reaper"), 1);
    EXPECT_EQ(WrapperLib::InstrumentParamDescArray::GetInstrumentDescriptors(6997).mGeneratedInstrumentVersion,
              WrapperLib::kInstrumentVersion);
}

INSTANTIATE_TEST_SUITE_P(Instruments, GeneratedDescription, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.mLabel); });

// ---- Item lists against the engine's value counts ------------------------------------------------

// A host parameter that the engine keeps continuous but forwards to a stepped module parameter
// shows that parameter's values as items.
struct MirroredSteps
{
    const char* mParameter;
    const char* mStepsOf;
};
constexpr MirroredSteps kMirrored[] = {{"Tremolo Speed Synced", "LFO_L_RateSynced"}};

// Loads the case's description and compares every declared parameter's item count with the
// value count of its engine parameter, where the built instrument let it be inspected.
void ExpectItemCountsMatch(const DescriptionCase& c, const EngineValueCounts& counts, std::uint32_t instrument)
{
    WrapperLib::ProcessorDescriptors::Instance()->Clear();
    const auto& engine = Engine(c);
    LoaderLogCapture log;
    WrapperLib::ContentLoader loader(instrument, true, {});
    TempFolder folder{"harlowe_paramxml_values_"};
    ASSERT_EQ(loader.Load(FreshCopy(folder, c.mDescription, instrument), "Reaper"), 1);
    const auto& descriptors = WrapperLib::InstrumentParamDescArray::GetInstrumentDescriptors(instrument);

    // Only what the description declares: the loader's own parameters of engine names (the MPE
    // and GUI ones) carry the loader's items.
    const auto plan = PlanDescription(engine, LoadParamOverlay(kRoot + "/" + c.mOverlay));
    std::size_t checked = 0;
    for (const auto& list : {plan.mHost, plan.mInternal})
        for (const auto& declared : list) {
            if (declared.mEngine == nullptr || declared.mEngine->mIsData || !counts.IsInspected(declared.mEngine->mId))
                continue;
            const EngineParameter& parameter = *declared.mEngine;
            const auto id = descriptors.FindParamIdByName(declared.mName);
            ASSERT_TRUE(id.has_value()) << declared.mName;
            const auto& d = descriptors.GetDescriptor(*id);
            unsigned expected = counts.mStepped.count(parameter.mId) ? counts.mStepped.at(parameter.mId) : 0;
            for (const auto& m : kMirrored)
                if (declared.mName == m.mParameter) {
                    ASSERT_EQ(expected, 0u) << m.mParameter << " is stepped itself: give it its own items";
                    const auto* target = engine.Find(m.mStepsOf);
                    ASSERT_NE(target, nullptr) << m.mStepsOf;
                    expected = counts.mStepped.at(target->mId);
                }
            EXPECT_EQ(d.GetItemCount(), expected)
                << declared.mName << ": " << d.GetItemCount() << " items for " << expected << " engine values";
            ++checked;
        }
    EXPECT_GT(checked, 20u);
}

TEST(GeneratedDescriptionValues, TestInstrumentItemCountsMatchTheEngineValueCounts)
{
    InstrumentWithOpenParameters<TestInstrument> built;
    const EngineValueCounts counts = ReadEngineValueCounts(built, 6);
    ASSERT_EQ(counts.mStepped.size() + counts.mContinuous.size(),
              TestInstrument::kTreeParameterCount + built.GetAdditionalParameterCount());
    built.Terminate();
    ExpectItemCountsMatch(Cases().front(), counts, 6999);
}

#if defined(HARLOWE_ENGINE_LIBRARY_PATH) && __has_include("engine/processor/HarloweProcessor.h")
TEST(GeneratedDescriptionValues, HarloweItemCountsMatchTheEngineValueCounts)
{
    const DescriptionCase c = Cases().back();
    if (!std::filesystem::exists(kRoot + "/" + c.mDescription))
        GTEST_SKIP() << c.mDescription << " does not exist yet";
    // The leaf modules and the processor's own parameters; the effects rack is a composite and
    // is only stepped over.
    auto built = std::make_unique<InstrumentWithOpenParameters<Processor::HarloweProcessor>>();
    const EngineValueCounts counts = ReadEngineValueCounts(*built, 8);
    built->Terminate();
    built.reset();
    ExpectItemCountsMatch(c, counts, 6998);
}
#endif

// ---- The program ----------------------------------------------------------------------------------

int RunGenerator(const std::string& arguments, std::string* errors = nullptr)
{
    TempFolder folder{"harlowe_paramxml_run_"};
    const std::string errorFile = (folder.Path() / "stderr.txt").string();
    const int status = std::system((std::string(HARLOWE_PARAMXML_PATH) + " " + arguments + " 2>" + errorFile).c_str());
    if (errors != nullptr)
        *errors = ReadFile(errorFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ParamXmlProgram, WritesChecksAndRefusesWithReasons)
{
    const DescriptionCase c = Cases().front();
    const std::string engine = std::string(" --engine ") + c.mEngine;
    const std::string overlay = " --overlay " + kRoot + "/" + c.mOverlay;
    TempFolder folder{"harlowe_paramxml_out_"};
    const std::string written = (folder.Path() / "Out.xml").string();

    ASSERT_EQ(RunGenerator(engine + overlay + " --output " + written), 0);
    EXPECT_EQ(ReadFile(written), ReadFile(kRoot + "/" + c.mDescription));
    EXPECT_EQ(RunGenerator(engine + overlay + " --check " + written), 0);

    std::string edited = ReadFile(written);
    edited.replace(edited.find("Tremolo Depth"), 13, "Tremolo Width");
    folder.WriteText("Out.xml", edited);
    std::string errors;
    EXPECT_EQ(RunGenerator(engine + overlay + " --check " + written, &errors), 1);
    EXPECT_NE(errors.find("out of date"), std::string::npos) << errors;

    const std::string badOverlay = folder.WriteText("bad.json", R"({"processor": {}, "hosts": []})").string();
    EXPECT_EQ(RunGenerator(engine + " --overlay " + badOverlay + " --output " + written, &errors), 2);
    EXPECT_NE(errors.find("unknown key \"hosts\""), std::string::npos) << errors;
    EXPECT_EQ(ReadFile(written), edited) << "a failed run leaves the target alone";

    EXPECT_EQ(RunGenerator(" --engine " + (folder.Path() / "missing.so").string() + overlay + " --output " + written, &errors),
              2);
    EXPECT_NE(errors.find("engine library not found"), std::string::npos) << errors;
    EXPECT_EQ(RunGenerator(engine + overlay), 2) << "one of --output, --check or --list is required";
}

} // namespace
} // namespace Quorvel::test
