// The audio thread's look-ups: no allocation, and safe while the message thread edits.
#include "MidiTestSupport.h"

#include "support/AllocationCounter.h"

#include <atomic>
#include <thread>

namespace Quorvel::test {
namespace {

using namespace JuceQuorvelLib;
using Config = MidiAssignmentConfig;

// A manager with a current and a fallback configuration that assign every controller of
// channel 0 and a few elsewhere.
void Populate(TestMidiManager& manager)
{
    Config current;
    current.SetName("Live");
    Config fallback;
    fallback.SetName("Generic 9 Knobs");
    fallback.mFactory = true;
    for (int number = 0; number < Config::kNbControllersPerChannel; ++number) {
        MidiConfigManager::AssignCC(current, number, 0, number, false, false);
        current.FindCC(number, 0)->mTakeover = number % 6;
        MidiConfigManager::AssignCC(fallback, number, 1, 1000 + number, false, false);
    }
    manager.AddMidiConfig(current.GetKey(), current, false);
    manager.AddMidiConfig(fallback.GetKey(), fallback, true);
    manager.SetCurrentMidiConfigName(current.GetKey());
    manager.SetCurrentFallbackMidiConfigName(fallback.GetName());
    manager.SetCurrentConfigHasPriority(true);
}

TEST(MidiLookupRealTime, LookUpsAndTakeoverAllocateNothing)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    Populate(manager);
    // Resets that the computing side applies on its next pass.
    manager.SetCurrentMidiConfigName({"Live", true});
    manager.SetCurrentMidiConfigName({"Live", false});
    manager.SetMIDICCAssigned(3, 7, 0, false, true);

    int found = 0;
    int applied = 0;
    AllocationCounter counter;
    for (int pass = 0; pass < 4; ++pass) {
        for (int channel = 0; channel < Config::kNbChannels; ++channel) {
            for (int number = 0; number < Config::kNbControllersPerChannel; ++number) {
                const MidiAssignmentInfo info = manager.FindAssignment(number, channel, true);
                found += info.mFound ? 1 : 0;
                float value = 0.5f;
                const float incoming = static_cast<float>((number + pass * 37) % 128) / 127.0f;
                applied += manager.ComputeTakeoverValue(channel == 1 ? 1 : 0, number, channel, info.mTakeoverMode,
                                                        value, incoming)
                               ? 1
                               : 0;
            }
        }
        float value = 0.0f;
        manager.ComputeTakeoverValue(0, 200, 0, kTakeoverHook, value, 0.5f); // out of range: counted
    }
    EXPECT_EQ(counter.Count(), 0u);
    // Every controller of channels 0 and 1 but controller 3, whose parameter went to controller 7.
    EXPECT_EQ(found, 4 * (2 * Config::kNbControllersPerChannel - 1));
    EXPECT_GT(applied, 0);
}

// The message thread edits, selects and replaces configurations while a fake audio thread
// looks controllers up and computes takeovers. Run under ThreadSanitizer as well.
TEST(MidiLookupThreads, TheGuiEditsWhileTheAudioThreadLooksUp)
{
    MidiFolders folders;
    TestMidiManager manager(folders.Locations());
    Populate(manager);
    Config other;
    other.SetName("Other");
    MidiConfigManager::AssignCC(other, 5, 0, 55, false, false);
    manager.AddMidiConfig(other.GetKey(), other, false);
    const std::string stateText = manager.WriteMidiConfigFile();

    std::atomic<bool> stop{false};
    std::atomic<long> lookUps{0};
    std::atomic<bool> lookedUp{false};
    std::thread audio([&] {
        long count = 0;
        float value = 0.5f;
        while (!stop.load(std::memory_order_relaxed)) {
            for (int number = 0; number < Config::kNbControllersPerChannel; number += 3) {
                const MidiAssignmentInfo info = manager.FindAssignment(number, count % 2, true);
                if (info.mFound && (info.mParamId < -1 || info.mParamId > 1200))
                    std::abort(); // a torn read
                manager.ComputeTakeoverValue(1, number, 0, info.mTakeoverMode, value,
                                             static_cast<float>(count % 128) / 127.0f);
                ++count;
                lookedUp.store(true, std::memory_order_relaxed);
            }
        }
        lookUps.store(count);
    });

    for (int edit = 0; edit < 300; ++edit) {
        switch (edit % 6) {
        case 0: manager.SetMIDICCAssigned(edit % 120, edit % 130, 0, false, true); break;
        case 1: manager.SetCCMinMax(edit % 130, 0, false, 0.25f, 0.75f); break;
        case 2: manager.SetCurrentMidiConfigName({edit % 4 == 0 ? "Other" : "Live", false}); break;
        case 3: manager.SetCurrentFallbackMidiConfigName(edit % 2 == 0 ? "Generic 9 Knobs" : ""); break;
        case 4: manager.ReadMidiConfigFile(stateText); break;
        default: manager.SetMIDICCAssigned(edit % 120, -1, 0, false, true); break;
        }
    }
    // On a loaded machine the edits may all be done before the audio thread first runs.
    while (!lookedUp.load(std::memory_order_relaxed))
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_GT(lookUps.load(), 0);
}

} // namespace
} // namespace Quorvel::test
