#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The figures of the reverb slot's built-in impulse responses: what the library's bank tables
// declare and what the build-time generator (tools/impulsegen) synthesises. Header only, so the
// generator and the library read the same numbers.
namespace Quorvel::VozarOduEngine::ImpulseBankFigures {

// The kind of space an impulse is synthesised as.
enum class Character : std::uint8_t
{
    Room,    // early reflections within the first tens of milliseconds, then a dense tail
    Hall,    // later, sparser early reflections and a slow build-up
    Church,  // a hall with long, dark decay
    Plate,   // dense and bright from the first millisecond, thin in the bass, no reflections
    Spring,  // dispersive chirps repeating at the springs' round trips, band-limited
};

// One stored stereo impulse.
struct Impulse
{
    std::uint32_t frames;
    float sampleRate;
    float decayDbPerSecond;  // slope of the tail's envelope (amplitude dB per second)
    float decayStartSeconds; // where the exponential tail begins
    float gainDb;            // the gain its bank entries apply when loading (stored hot when negative)
    Character character;
};

// The 22 distinct impulses: 0-9 belong to the "Reverb" bank, 10-21 are the "LegacyReverb" bank's
// 0-11 (the "Reverb" bank's last three entries reuse 20, 19 and 21). The legacy bank has no decay
// data: its impulses are synthesised to fall by kLegacyTailDb over their length.
inline constexpr float kLegacyTailDb = 75.0f;
inline constexpr float LegacyRate(std::uint32_t frames, float rate)
{
    return kLegacyTailDb * rate / static_cast<float>(frames);
}

inline constexpr std::array<Impulse, 22> kImpulses = {{
    {94647, 48000.0f, 111.64f, 0.018f, 0.0f, Character::Room},
    {77794, 48000.0f, 103.14f, 0.026f, 0.0f, Character::Room},
    {63615, 48000.0f, 106.12f, 0.055f, 0.0f, Character::Room},
    {78991, 48000.0f, 95.17f, 0.026f, 0.0f, Character::Room},
    {88358, 48000.0f, 100.91f, 0.025f, 0.0f, Character::Room},
    {158205, 48000.0f, 47.15f, 0.091f, 0.0f, Character::Hall},
    {257267, 48000.0f, 23.24f, 0.0f, 0.0f, Character::Plate},
    {69963, 48000.0f, 113.77f, 0.029f, 0.0f, Character::Room},
    {327827, 48000.0f, 20.41f, 0.087f, 0.0f, Character::Hall},
    {337450, 48000.0f, 18.0f, 0.05f, 0.0f, Character::Church},
    {213173, 44100.0f, LegacyRate(213173, 44100.0f), 0.06f, 0.0f, Character::Hall},
    {187900, 44100.0f, LegacyRate(187900, 44100.0f), 0.045f, 0.0f, Character::Hall},
    {119060, 44100.0f, LegacyRate(119060, 44100.0f), 0.0f, 0.0f, Character::Plate},
    {202424, 44100.0f, LegacyRate(202424, 44100.0f), 0.035f, 0.0f, Character::Room},
    {287859, 44100.0f, LegacyRate(287859, 44100.0f), 0.08f, 0.0f, Character::Church},
    {119060, 44100.0f, LegacyRate(119060, 44100.0f), 0.0f, 0.0f, Character::Spring},
    {48000, 44100.0f, LegacyRate(48000, 44100.0f), 0.012f, 0.0f, Character::Room},
    {120422, 44100.0f, LegacyRate(120422, 44100.0f), 0.0f, 0.0f, Character::Plate},
    {151436, 44100.0f, LegacyRate(151436, 44100.0f), 0.05f, 0.0f, Character::Hall},
    {225442, 48000.0f, 45.71f, 0.0f, -30.0f, Character::Plate},
    {158314, 48000.0f, 64.67f, 0.0f, -30.0f, Character::Spring},
    {407974, 48000.0f, 37.75f, 0.094f, -20.0f, Character::Hall},
}};

// A bank entry: which stored impulse, and whether the entry carries the impulse's decay data.
struct Entry
{
    std::uint8_t impulse;
    bool hasDecayData;
};

inline constexpr std::array<Entry, 13> kReverbBank = {{{0, true},
                                                        {1, true},
                                                        {2, true},
                                                        {3, true},
                                                        {4, true},
                                                        {5, true},
                                                        {6, true},
                                                        {7, true},
                                                        {8, true},
                                                        {9, true},
                                                        {20, true},
                                                        {19, true},
                                                        {21, true}}};
inline constexpr std::array<Entry, 12> kLegacyBank = {
    {{10, false}, {11, false}, {12, false}, {13, false}, {14, false}, {15, false}, {16, false}, {17, false},
     {18, false}, {19, false}, {20, false}, {21, false}}};

// Samples are stored impulse after impulse, each as its left channel followed by its right.
inline constexpr std::size_t LeftOffset(std::size_t impulse)
{
    std::size_t offset = 0;
    for (std::size_t i = 0; i < impulse; ++i)
        offset += 2 * static_cast<std::size_t>(kImpulses[i].frames);
    return offset;
}
inline constexpr std::size_t RightOffset(std::size_t impulse)
{
    return LeftOffset(impulse) + kImpulses[impulse].frames;
}
inline constexpr std::size_t kTotalSamples = LeftOffset(kImpulses.size());

} // namespace Quorvel::VozarOduEngine::ImpulseBankFigures
