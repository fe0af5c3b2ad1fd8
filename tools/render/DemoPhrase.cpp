#include "tools/render/DemoPhrase.h"

#include <algorithm>

namespace Quorvel::tools {

namespace {

void Note(std::vector<TimedMidiEvent>& events, double start, double length, int key, int velocity)
{
    events.push_back({start, 0x90, std::uint8_t(key), std::uint8_t(velocity)});
    events.push_back({start + length, 0x80, std::uint8_t(key), 0});
}

void Pedal(std::vector<TimedMidiEvent>& events, double seconds, bool down)
{
    events.push_back({seconds, 0xB0, 64, std::uint8_t(down ? 127 : 0)});
}

} // namespace

std::vector<TimedMidiEvent> DemoPhrase()
{
    std::vector<TimedMidiEvent> events;
    // Four bars at 96 BPM: Cmaj7, Am9, Dm9, G13 voiced in the left hand, a melody above.
    const double beat = 60.0 / 96.0;
    const int chords[4][4] = {{48, 55, 59, 64}, {45, 55, 59, 64}, {50, 57, 60, 64}, {43, 53, 57, 64}};
    const int chordVelocity[4] = {70, 58, 82, 64};
    for (int bar = 0; bar < 4; ++bar)
    {
        const double start = bar * 4 * beat;
        Pedal(events, start + 0.05, true);
        for (int k = 0; k < 4; ++k)
            Note(events, start + 0.012 * k, 3.6 * beat, chords[bar][k], chordVelocity[bar] - 4 * k);
        Pedal(events, start + 4 * beat - 0.08, false);
    }
    const int melody[] = {76, 79, 83, 81, 79, 76, 74, 72, 74, 77, 81, 79, 77, 74, 71, 67};
    const int melodyVelocity[] = {64, 72, 96, 80, 70, 60, 66, 74, 62, 70, 110, 84, 72, 64, 58, 52};
    for (int i = 0; i < 16; ++i)
        Note(events, (i + 0.5) * beat, 0.9 * beat, melody[i], melodyVelocity[i]);
    // A last chord left to ring.
    const double end = 16 * beat;
    Pedal(events, end + 0.05, true);
    for (int key : {36, 48, 55, 64, 67, 72})
        Note(events, end, 2.5, key, 76);
    Pedal(events, end + 2.6, false);
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedMidiEvent& a, const TimedMidiEvent& b) { return a.seconds < b.seconds; });
    return events;
}

} // namespace Quorvel::tools
