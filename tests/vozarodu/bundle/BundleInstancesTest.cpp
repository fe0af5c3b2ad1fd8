#include "tools/render/pluginhost/PluginHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using Quorvel::tools::PluginHost;

namespace {

namespace fs = std::filesystem;

// This process's threads by name (/proc/self/task/<tid>/comm).
std::map<std::string, int> ThreadsByName()
{
    std::map<std::string, int> names;
    for (const auto& task : fs::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        ++names[name];
    }
    return names;
}

std::string Describe(const std::map<std::string, int>& threads)
{
    std::ostringstream text;
    for (const auto& [name, count] : threads)
        text << "'" << name << "' x" << count << "  ";
    return text.str();
}

// Open file descriptors, each with what it points at.
std::map<std::string, int> OpenFiles()
{
    std::map<std::string, int> files;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        const fs::path target = fs::read_symlink(fd.path(), error);
        // The iterator's own descriptor is gone by the time it is read.
        if (!error)
            ++files[target.string()];
    }
    return files;
}

std::string Describe(const std::map<std::string, int>& before, const std::map<std::string, int>& after)
{
    std::ostringstream text;
    for (const auto& [target, count] : after)
        if (const auto found = before.find(target); found == before.end() || found->second != count)
            text << target << " x" << count << "  ";
    return text.str();
}

// An instance holds about 44 MB once it has played (bench_bundle): a session that leaked its
// instance, its engine or its samples would pass this within a session or two, while twenty
// sessions of allocator churn stay below it (0.4 to 1 MB a session measured).
constexpr double kMaxGrowthMegabytes = 40.0;

double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    double total = 0.0, resident = 0.0;
    statm >> total >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What a host does with one instance in a short session: create it, play a note, save the
// project, close it.
void OneSession(PluginHost& host)
{
    auto instance = host.CreateInstance();
    juce::AudioBuffer<float> buffer(
        std::max(instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels()), 512);
    float peak = 0.0f;
    for (int block = 0; block < 60; ++block)
    {
        juce::MidiBuffer midi;
        if (block % 20 == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        buffer.clear();
        instance->processBlock(buffer, midi);
        peak = std::max(peak, buffer.getMagnitude(0, 512));
        PluginHost::PumpMessages(2);
    }
    EXPECT_GT(peak, 0.001f) << "the instance played nothing";
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    EXPECT_GT(state.getSize(), 0u);
    instance->releaseResources();
}

#ifdef HARLOWE_LEAK_CHECK
// LeakSanitizer reports when the process exits, long after the plug-in has unloaded its engine
// library: leaks from the engine would show as "<unknown module>" and could be neither read nor
// told from the engine's deliberate process-wide sample cache, whose only reference dies with
// the library (about 51 KB per unload). Loaded here first and never unloaded, the plug-in's own
// loads share this copy, so its objects stay reachable and any real leak names its function.
const bool kEngineKeptLoaded = [] {
    const std::string engine = std::string(HARLOWE_BUNDLE_DIR) + "/Contents/x86_64-linux/libharloweProcessor.so";
    return dlopen(engine.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) != nullptr;
}();
#endif

} // namespace

// Address Sanitizer would need a second build of the whole plug-in in CI; instead the process's
// threads, open files and resident memory are compared around twenty sessions, after the first
// ones have started what lives as long as the process (the plug-in's GUI runtime, its caches).
TEST(BundleInstances, TwentySessionsLeaveNoThreadFileOrMemoryBehind)
{
    // The host's own instance stays for the whole test: it holds the module, as a host's scan
    // cache would, so that unloading the module does not count as a leak or a gain.
    // The first sessions also fill the allocator's per-thread pools, which it keeps.
#ifdef HARLOWE_LEAK_CHECK
    ASSERT_TRUE(kEngineKeptLoaded) << dlerror();
#endif
    PluginHost host(HARLOWE_BUNDLE_DIR, 48000.0, 512);
    for (int warmUp = 0; warmUp < 3; ++warmUp)
        OneSession(host);
    const auto threadsBefore = ThreadsByName();
    const auto filesBefore = OpenFiles();
    const double memoryBefore = ResidentMegabytes();

    for (int session = 0; session < 20; ++session)
        OneSession(host);

    // Released engines are disposed of on a thread of their own: give it time to finish.
    auto threadsAfter = ThreadsByName();
    for (int wait = 0; wait < 100 && threadsAfter != threadsBefore; ++wait)
    {
        PluginHost::PumpMessages(100);
        threadsAfter = ThreadsByName();
    }
    EXPECT_EQ(threadsAfter, threadsBefore) << "before: " << Describe(threadsBefore) << "\nafter: " << Describe(threadsAfter);
    const auto filesAfter = OpenFiles();
    EXPECT_EQ(filesAfter, filesBefore) << "new or changed: " << Describe(filesBefore, filesAfter);
    const double growth = ResidentMegabytes() - memoryBefore;
    std::printf("resident memory: %.1f MB before, grew %.1f MB over 20 sessions\n", memoryBefore, growth);
    EXPECT_LT(growth, kMaxGrowthMegabytes);
}
