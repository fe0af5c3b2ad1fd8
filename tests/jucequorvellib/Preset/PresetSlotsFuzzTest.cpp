// Part records, part lists and part fields of a preset read from an untrusted file need not agree
// with each other: every slot operation must cope without indexing out of range.
#include "PresetFixtures.h"

#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/PresetMacros.h"
#include "jucequorvellib/src/Preset/PresetSlots.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace Quorvel::JuceQuorvelLib;
using namespace PresetTestSupport;

namespace {

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> tokens;
    std::istringstream is(text);
    for (std::string token; is >> token;)
        tokens.push_back(token);
    return tokens;
}

std::string Join(const std::vector<std::string>& tokens)
{
    std::string text;
    for (const auto& token : tokens)
        text += token + ' ';
    return text;
}

// Every slot operation on a copy of the preset; none may throw.
void RunSlotOperations(const PresetData& preset)
{
    for (unsigned slot = 0; slot <= 3; ++slot)
    {
        PresetData copy = preset;
        EXPECT_NO_THROW(ConvertPlexaroSlotToPluginSingle(copy, slot, true));
        copy = preset;
        EXPECT_NO_THROW(RemoveSlot(copy, slot));
        copy = preset;
        EXPECT_NO_THROW(ConvertPresetToPlexaroSlot(copy, slot, 1));
        copy = preset;
        EXPECT_NO_THROW(ReplacePlexaroSlotWithPluginSingle(copy, SinglePreset(), slot));
        copy = preset;
        EXPECT_NO_THROW(UpdateVariationIndexFromParameter(copy, static_cast<int>(slot)));
        EXPECT_NO_THROW(IsVariationIndexConsistent(preset, static_cast<int>(slot)));
        EXPECT_NO_THROW(GetSlotInstrumentVersionNumber(preset, static_cast<int>(slot)));
        EXPECT_NO_THROW(RemoveMacrosParameters(copy, static_cast<int>(slot), true, 0, false));
    }
    PresetData copy = preset;
    EXPECT_NO_THROW(FillSlotInstrumentInfo(copy));
    EXPECT_NO_THROW(ResetMacroNames(copy, 0, false));
    EXPECT_NO_THROW(SetPlexaroDefaultFxSelectors(copy));
}

TEST(PresetSlotsFuzz, MutatedHostPresetsNeverIndexOutOfRange)
{
    PresetData multi = HostMulti(79, 7);
    multi.mNestedSlotIds = {{PresetDataId()}, {PresetDataId(), PresetDataId()}};
    multi.mParameters["_Slot2_Variations"] = 0.7f;
    const std::vector<std::string> original = Tokens(ArchiveOf(multi));
    const std::string numbers[] = {"0", "1", "2", "3", "7", "60", "-1", "4294967295"};

    std::mt19937 random(2112);
    int readable = 0;
    for (int round = 0; round < 400; ++round)
    {
        std::vector<std::string> tokens = original;
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits)
        {
            const size_t at = random() % tokens.size();
            if (random() % 4 == 0)
                tokens.erase(tokens.begin() + static_cast<std::ptrdiff_t>(at));
            else
                tokens[at] = numbers[random() % std::size(numbers)];
        }
        std::istringstream is(Join(tokens));
        PresetData read;
        try
        {
            LoadPresetDataFromStream(read, is);
        }
        catch (const std::exception&)
        {
            continue;
        }
        ++readable;
        EXPECT_GE(read.mNestedSlotIds.size(), read.mSlotIds.size());
        RunSlotOperations(read);
        try
        {
            PresetData::FixUpAfterLoad(read);
        }
        catch (const std::out_of_range&)
        {
            // The taxonomy refuses a piano record whose variation index lies outside its names;
            // the file readers report it as an unreadable preset.
        }
    }
    EXPECT_GT(readable, 20) << "the mutations should leave many archives readable";
}

TEST(PresetSlotsFuzz, PartRecordsWithoutListsOrFields)
{
    PresetData multi = HostMulti();
    multi.mNestedSlotIds.clear();
    RunSlotOperations(multi);
    multi.mSlotIds.clear();
    RunSlotOperations(multi);
    multi.mNestedSlotIds.resize(5);
    RunSlotOperations(multi);
}

} // namespace
