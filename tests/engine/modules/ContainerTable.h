#pragma once

#include "engine/modules/TestModules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Quorvel::engine::test {

// Every container of the engine: its members in declaration order with their parameter counts
// and flat index ranges, and the classes built on it with what they add. The rig, the processor
// and the plug-in's parameter descriptions rely on these indices. Issues that build the member
// types instantiate their rows with the real classes against this same data.
struct TableMember
{
    const char* mType;
    unsigned mNumParams; // 0: a smoother, no parameters
    unsigned mFirst;     // flat index range in the container
    unsigned mLast;
    const char* mModuleName = nullptr; // the name the owner gives it, when not the type's
    unsigned mInputs = 2;              // maximum inputs, where a variant's layout depends on them
};

struct TableBuilt
{
    const char* mType;
    const char* mModuleName;
    unsigned mAdded;                      // parameters the built classes add in all
    unsigned mNumParams;                  // the resulting NumParams
    int mInputs = -1;                     // -1: given by the constructing class
    int mOutputs = -1;
    const char* mFirstAdditional = nullptr; // name of the first added parameter, where known
};

struct ContainerRow
{
    std::vector<TableMember> mMembers;
    unsigned mTotal; // T
    std::vector<TableBuilt> mBuilt;
};

inline const std::vector<ContainerRow>& ContainerTable()
{
    static const std::vector<ContainerRow> table = {
        // The processor's own parameters follow from 2235; they are specified with the processor.
        {{{"SimpleSFZPlayer", 34, 0, 33}, {"SimpleSFZPlayer", 34, 34, 67}, {"HarloweEQ", 3, 68, 70},
          {"HarloweOutputAmp", 3, 71, 73}, {"TableLFOSimple", 14, 74, 87}, {"TableLFOSimple", 14, 88, 101},
          {"VozarOdu", 2047, 102, 2148}, {"FunctionTool<16, false>", 86, 2149, 2234}},
         2235,
         {{"SynthProcessor", "Harlowe", 0, 2235, 0, 2}}},
        {{{"Pedal", 456, 0, 455}, {"Pedal", 456, 456, 911}, {"Pedal", 456, 912, 1367}, {"Pedal", 456, 1368, 1823},
          {"Amplifier", 51, 1824, 1874}, {"ConvoReverbVariant", 117, 1875, 1991}, {"EnvFollower", 12, 1992, 2003},
          {"EnvFollower", 12, 2004, 2015}, {"EnvFollower", 12, 2016, 2027}, {"EnvFollower", 12, 2028, 2039}},
         2040,
         {{"VozarOdu", "VozarOdu", 7, 2047, 5, 2}}},
        {{{"PassThrough", 1, 0, 0, nullptr, 2},
          {"Chorus", 16, 1, 16, nullptr, 5},
          {"Flanger", 18, 17, 34, nullptr, 5},
          {"Compressor", 23, 35, 57, nullptr, 8},
          {"Phaser", 32, 58, 89, nullptr, 6},
          {"Delay", 13, 90, 102, nullptr, 10},
          {"Distortion", 61, 103, 163, nullptr, 10},
          {"ParamEq<3>", 18, 164, 181, "ParamEq", 12},
          {"Reverb", 18, 182, 199, "Dattorro", 11},
          {"StereoPan", 36, 200, 235, nullptr, 5},
          {"AnalogDelay", 33, 236, 268, nullptr, 3},
          {"Limiter", 28, 269, 296, nullptr, 8},
          {"SpaceEchoWrapper", 14, 297, 310, nullptr, 2},
          {"CryWah", 20, 311, 330, "AutoWah", 3},
          {"AnalogPhaserWithDryWet", 100, 331, 430, "AnalogPhaser", 3},
          {"Reverb", 18, 431, 448, "Reverb", 11}},
         449,
         {{"Pedal", "Pedal1", 7, 456, 61, 2, "ModuleType"}}},
        {{{"Chorus", 16, 0, 15}}, 16, {{"Flanger", "Flanger", 2, 18, 5, 2, "MinDelay"}}},
        {{{"DynamicsTools::SmootherAR", 0, 0, 0}, {"DynamicsTools::SmootherAR", 0, 0, 0}},
         0,
         {{"Compressor", "Compressor", 23, 23, 8, 2, "ConfOnlyComputeGain"}}},
        {{{"LFO", 25, 0, 24}},
         25,
         {{"Phaser", "Phaser", 7, 32, 6, 2}, {"AnalogDelay", "AnalogDelay", 8, 33}, {"SweepGenerator", "SweepGenerator", 6, 31}}},
        {{{"IOSubset<BitCrusher, 10, 2>", 16, 0, 15, "BitCrusher", 10},
          {"TubeScreamer808", 7, 16, 22, "TS808", 6},
          {"IOSubset<Wavefolder, 6, 2>", 12, 23, 34, "Wavefolder", 6},
          {"Waveshaper", 6, 35, 40, nullptr, 4},
          {"VozarOduEngine::KelvorDisto", 10, 41, 50, "KelvorDisto", 5},
          {"TapeDisto", 5, 51, 55, nullptr, 6}},
         56,
         {{"Distortion", "Distortion", 5, 61, 10, 2, "ModuleType"}}},
        {{{"KelvorDisto", 9, 0, 8, nullptr, 4}}, 9, {{"VozarOduEngine::KelvorDisto", "KelvorDisto", 1, 10, -1, -1, "DryWet"}}},
        {{{"TapeDistortion", 4, 0, 3, "TapeDisto", 5}}, 4, {{"TapeDisto", "TapeDisto", 1, 5, -1, -1, "DryWet"}}},
        {{{"DattorroCore", 13, 0, 12}}, 13, {{"Reverb", "Reverb", 5, 18, 11, 2}}},
        {{{"LFO", 25, 0, 24}, {"MultibandSplitter", 5, 25, 29}}, 30, {{"StereoPan", "StereoPan", 6, 36, 5, 2}}},
        {{{"Compressor", 23, 0, 22, nullptr, 8}}, 23, {{"Limiter", "Limiter", 5, 28, 8, 2, "ModuleType"}}},
        {{{"SpaceEcho_internalcopy", 13, 0, 12, "SpaceEcho"}}, 13, {{"SpaceEchoWrapper", "SpaceEcho", 1, 14, 2, 2}}},
        {{{"AutoWah", 19, 0, 18}}, 19, {{"CryWah", "AutoWah", 1, 20, 3, 2, "DryWet"}}},
        {{{"CryBabyWah", 2, 0, 1}, {"EnvFollower", 12, 2, 13}}, 14, {{"AutoWah", "AutoWah", 5, 19, 2, 2}}},
        {{{"AnalogPhaser", 99, 0, 98}}, 99, {{"AnalogPhaserWithDryWet", "AnalogPhaser", 1, 100, 3, 2, "DryWet"}}},
        {{{"OmbrelModule", 92, 0, 91}}, 92, {{"AnalogPhaser", "AnalogPhaser", 7, 99, 2, 2}}},
        {{{"BiPhase", 29, 0, 28}, {"BiPhase", 29, 29, 57}, {"SweepGenerator", 31, 58, 88}},
         89,
         {{"OmbrelModule", "OmbrelModule", 3, 92, 2, 2}}},
        {{{"PhaserMutron", 27, 0, 26}}, 27, {{"BiPhase", "BiPhase", 2, 29}}},
        {{{"MultiModeFilterPresetChromaryFilter", 18, 0, 17}}, 18, {{"PhaserMutron", "PhaserMutron", 9, 27, 4, 2}}},
        {{{"MultiModeFilter", 12, 0, 11}},
         12,
         {{"MultiModeFilterPresetChromaryFilter", "Filter", 6, 18, 7, 2, "Mode"}}},
        {{{"PassThrough", 1, 0, 0}, {"FenderTwin", 11, 1, 11}, {"LeslieSpeaker", 32, 12, 43}},
         44,
         {{"Amplifier", "Amplifier", 7, 51, 2, 2, "ModuleType"}}},
        {{{"ConvoReverbWrapper<true>", 56, 0, 55, "LegacyReverb", 5}, {"ConvoReverbWrapper<true>", 56, 56, 111, "Reverb", 5}},
         112,
         {{"ConvoReverbVariant", "ConvoReverbVariant", 5, 117, 5, 2, "ModuleType"}}},
        {{{"ConvolutionReverb", 10, 0, 9}, {"MultiModeFilterPresetChromaryFilter", 18, 10, 27},
          {"MultiModeFilterPresetChromaryFilter", 18, 28, 45}},
         46,
         {{"ConvoReverbWrapper<true>", "Reverb", 10, 56, 5, 2}}},
    };
    return table;
}

// The input channels of the pedal's variant that each alternative receives, in its input order.
inline const std::vector<std::vector<unsigned>>& PedalInputLayout()
{
    static const std::vector<std::vector<unsigned>> layout = {
        {0, 1},
        {0, 1, 2, 3, 4},
        {0, 1, 2, 5, 6},
        {0, 1, 2, 7, 8, 9, 10, 11},
        {0, 1, 2, 12, 13, 14},
        {0, 1, 2, 15, 16, 17, 18, 19, 20, 21},
        {0, 1, 2, 22, 23, 24, 25, 26, 27, 28},
        {0, 1, 2, 29, 30, 31, 32, 33, 34, 35, 36, 37},
        {0, 1, 2, 38, 39, 40, 41, 42, 43, 44, 45},
        {0, 1, 2, 46, 47},
        {0, 1, 2},
        {0, 1, 2, 48, 49, 50, 51, 52},
        {0, 1},
        {0, 1, 2},
        {0, 1, 2},
        {0, 1, 2, 53, 54, 55, 56, 57, 58, 59, 60},
    };
    return layout;
}

inline const char* ModuleNameOf(const TableMember& m)
{
    return m.mModuleName != nullptr ? m.mModuleName : m.mType;
}

// The row and entry of a built class, by its type as the table names it.
inline std::pair<const ContainerRow*, const TableBuilt*> FindBuilt(const std::string& type)
{
    for (const ContainerRow& row : ContainerTable())
        for (const TableBuilt& b : row.mBuilt)
            if (type == b.mType)
                return {&row, &b};
    return {nullptr, nullptr};
}

// Checks an instance of a built class against its table entry: its NumParams constant and what
// it holds, its channel counts, the path ("<module>_<member>_") of the names at both ends of
// every member's range, the name of its first added parameter where the table gives it, and
// that the index after the last is out of range. `exactName`, when given, returns the full
// expected name of a member's parameter (or an empty text to check the path only).
inline void ExpectMatchesRow(
    dsp::Module& module, unsigned numParamsConstant, unsigned heldCount, const std::string& type,
    const std::function<std::string(const TableMember&, unsigned local)>& exactName = {})
{
    SCOPED_TRACE(type);
    const auto [row, b] = FindBuilt(type);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(numParamsConstant, b->mNumParams);
    EXPECT_EQ(heldCount, b->mNumParams);
    if (b->mInputs >= 0)
    {
        EXPECT_EQ(module.GetInputCount(), static_cast<uint32_t>(b->mInputs));
        EXPECT_EQ(module.GetOutputCount(), static_cast<uint32_t>(b->mOutputs));
    }
    for (const TableMember& m : row->mMembers)
    {
        if (m.mNumParams == 0)
            continue;
        const std::string path = std::string(b->mModuleName) + "_" + ModuleNameOf(m) + "_";
        for (const unsigned index : {m.mFirst, m.mLast})
        {
            const std::string name = NameOf(module, index);
            const std::string exact = exactName ? exactName(m, index - m.mFirst) : std::string();
            if (!exact.empty())
                EXPECT_EQ(name, exact);
            else
                EXPECT_EQ(name.rfind(path, 0), 0u) << name << " at " << index;
        }
    }
    if (b->mFirstAdditional != nullptr)
    {
        EXPECT_EQ(NameOf(module, row->mTotal), std::string(b->mModuleName) + "_" + b->mFirstAdditional);
    }
    EXPECT_NE(NameOf(module, b->mNumParams - 1), "");
    EXPECT_EQ(NameOf(module, b->mNumParams), "");
}

} // namespace Quorvel::engine::test
