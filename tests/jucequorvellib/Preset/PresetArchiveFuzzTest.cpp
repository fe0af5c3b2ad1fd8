// Preset files come from users, downloads and bundles: a damaged or crafted file must end in a
// clean error, never a crash, hang or runaway allocation.
#include "jucequorvellib/src/Preset/PresetArchive.h"

#include "ArchiveText.h"
#include "RandomPresets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <sstream>

using namespace Quorvel::JuceQuorvelLib;
using namespace PresetTestSupport;

namespace {

enum Refusal
{
    ePresetRefused = 1,
    eHeadRefused = 2,
    eFavoriteRefused = 4,
    eFilesRefused = 8,
    eAllRefused = 15,
};

// Reads text with every reader; returns a mask of the readers that refused it.
int ReadWithEveryReader(const std::string& text)
{
    int refused = 0;
    int bit = 1;
    const auto attempt = [&](auto&& read) {
        std::istringstream is(text);
        try
        {
            read(is);
        }
        catch (const std::bad_alloc&)
        {
            ADD_FAILURE() << "allocation failure on a " << text.size() << "-byte archive";
            refused |= bit;
        }
        catch (const std::length_error&)
        {
            ADD_FAILURE() << "length error on a " << text.size() << "-byte archive";
            refused |= bit;
        }
        catch (const std::exception&)
        {
            refused |= bit;
        }
        bit <<= 1;
    };
    attempt([](std::istream& is) { PresetData p; LoadPresetArchive(is, p); });
    attempt([](std::istream& is) { PresetDataParseHelper p; LoadPresetArchive(is, p); });
    attempt([](std::istream& is) { PresetDataFactoryModified f; LoadPresetArchive(is, f); });
    attempt([](std::istream& is) { std::vector<FileToImport> f; LoadPresetArchive(is, f); });
    return refused;
}

std::vector<std::string> Seeds()
{
    std::vector<std::string> seeds;
    RandomPresets random(7);
    for (int i = 0; i < 4; ++i)
    {
        PresetData preset = random.Preset();
        std::ostringstream os;
        SavePresetArchive(os, preset);
        seeds.push_back(os.str());
    }
    ArchiveText v0;
    v0.ClassInfo(0).Num(1).Num(0).Num(1).Num(5).Num(1).ClassInfo(0).Text("Old").Text("Bob").Text("Bass").Num(1)
        .ClassInfo(0).Num(0).Num(0).ClassInfo(0).Num(0).Num(0)
        .ClassInfo(0).Num(2).Num(0).ClassInfo(0).Text("Gain").Text("0.75").Text("Name").Text("Piano");
    seeds.push_back(v0.Str());
    std::ostringstream files;
    SavePresetArchive(files, std::vector<FileToImport>{{"a", "bytes \n\0"}, {"b", ""}});
    seeds.push_back(files.str());
    return seeds;
}

TEST(PresetArchiveFuzz, CraftedCountsAndLengthsFailFastWithoutAllocating)
{
    const std::string huge = "18446744073709551615";
    const std::string prefix = "22 serialization::archive 10 0 7 0 7 ";
    struct Case
    {
        std::string text;
        int refusedBy;
    };
    const Case cases[] = {
        {prefix + huge + " Warm", ePresetRefused | eHeadRefused}, // name longer than the file
        {prefix + "4 Warm 4 User 92 3 Ann 7 Unknown 0 0 " + huge + " 0 1 a", ePresetRefused | eHeadRefused},
        {prefix + "4 Warm 4 User 92 3 Ann 7 Unknown 0 0 0 0 0 0 0  0 5 1.0.0 0 0 0 0 -1 " + huge + " 0 1 2",
         ePresetRefused | eHeadRefused}, // product id count
        {prefix + "4 Warm 4 User 92 3 Ann 7 Unknown 0 0 0 0 0 0 0  0 5 1.0.0 256 0 0 0 -1",
         ePresetRefused | eHeadRefused}, // 8-bit flag out of range
        {prefix + "4 Warm 4 User 4294967296 3 Ann", ePresetRefused | eHeadRefused},
        {"22 serialization::archive 10 0 7 0 7 " + std::string(100000, '9'), ePresetRefused | eHeadRefused},
        {"22 serialization::archive 10 0 0 " + huge + " 1 0 1 1 a 1 b", eFilesRefused}, // file count
        {"22 serialization::archive 10 0 0 " + huge + " 1 0 1 " + huge + " x", eFilesRefused},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadWithEveryReader(c.text) & c.refusedBy, c.refusedBy) << c.text.substr(0, 120);
}

TEST(PresetArchiveFuzz, RandomMutationsOfValidArchivesFailCleanly)
{
    const std::vector<std::string> seeds = Seeds();
    // CI runs a fixed, short campaign; HARLOWE_FUZZ_ROUNDS and HARLOWE_FUZZ_SEED run longer ones.
    const char* roundsText = std::getenv("HARLOWE_FUZZ_ROUNDS");
    const char* seedText = std::getenv("HARLOWE_FUZZ_SEED");
    const long rounds = roundsText != nullptr ? std::atol(roundsText) : 20000;
    RandomPresets random(seedText != nullptr ? static_cast<uint32_t>(std::atol(seedText)) : 1234u);
    auto& engine = random.Engine();
    const std::string tokens[] = {" ", "0", "1", "7", "9", "10", "-1", "99999999999", "18446744073709551616",
                                  "nan", "inf", "1e39", "\n", "0 0", "4294967295"};
    const auto start = std::chrono::steady_clock::now();
    int accepted = 0;
    for (long round = 0; round < rounds; ++round)
    {
        std::string text = seeds[random.Pick(0, seeds.size() - 1)];
        for (size_t m = random.Pick(1, 4); m > 0 && !text.empty(); --m)
        {
            const size_t at = random.Pick(0, text.size() - 1);
            switch (random.Pick(0, 4))
            {
            case 0: text[at] = static_cast<char>(engine()); break;
            case 1: text.insert(at, tokens[random.Pick(0, std::size(tokens) - 1)]); break;
            case 2: text.erase(at, random.Pick(1, 16)); break;
            case 3: text.insert(at, text.substr(at, random.Pick(1, 64))); break;
            default: text.resize(at); break;
            }
        }
        accepted += ReadWithEveryReader(text) != eAllRefused;
        if (HasFailure())
        {
            ADD_FAILURE() << "round " << round << " archive: " << text;
            return;
        }
    }
    // Not a speed test: a bound far above the expected run time catches a reader that loops.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60) * std::max(1L, rounds / 20000));
    EXPECT_GT(accepted, 0); // some mutations keep an archive readable; those paths ran too
}

} // namespace
