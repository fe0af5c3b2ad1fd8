#include "platform/vst3/Vst2Persistence.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using Quorvel::Platform::TryVst2StateLoad;
using Quorvel::Platform::Vst2xState;

namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
void PutText(Bytes& out, const std::string& text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}
void PutMagic(Bytes& out, const char* magic)
{
    PutText(out, magic, 4);
}
void PutFloat(Bytes& out, float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    Put32(out, bits);
}

Bytes Program(const char* kind, const std::string& name, const std::vector<float>& values, const Bytes& chunk)
{
    Bytes out;
    PutMagic(out, "CcnK");
    Put32(out, 0); // size: not trusted by the reader
    PutMagic(out, kind);
    Put32(out, 1);
    PutMagic(out, "HRLW");
    Put32(out, 7);
    Put32(out, static_cast<std::uint32_t>(values.size()));
    PutText(out, name, 28);
    if (std::string(kind) == "FPCh")
    {
        Put32(out, static_cast<std::uint32_t>(chunk.size()));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    else
        for (float v : values)
            PutFloat(out, v);
    return out;
}

Bytes Bank(const char* kind, int version, const std::vector<Bytes>& programs, const Bytes& chunk)
{
    Bytes out;
    PutMagic(out, "CcnK");
    Put32(out, 0);
    PutMagic(out, kind);
    Put32(out, static_cast<std::uint32_t>(version));
    PutMagic(out, "HRLW");
    Put32(out, 7);
    Put32(out, static_cast<std::uint32_t>(programs.size()));
    if (version >= 2)
    {
        Put32(out, 3);
        out.insert(out.end(), 124, 0);
    }
    else
        out.insert(out.end(), 128, 0);
    if (std::string(kind) == "FBCh")
    {
        Put32(out, static_cast<std::uint32_t>(chunk.size()));
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    else
        for (const Bytes& p : programs)
            out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Wrapped(const Bytes& inner, bool bypass)
{
    Bytes out;
    PutMagic(out, "VstW");
    Put32(out, 8);
    Put32(out, 1);
    Put32(out, bypass ? 1 : 0);
    out.insert(out.end(), inner.begin(), inner.end());
    return out;
}

std::optional<Vst2xState> Load(const Bytes& bytes)
{
    Steinberg::MemoryStream stream(const_cast<std::uint8_t*>(bytes.data()), static_cast<Steinberg::TSize>(bytes.size()));
    return TryVst2StateLoad(stream);
}

const Bytes kChunk = {'<', 'a', '/', '>'};

} // namespace

TEST(Vst2Persistence, ReadsProgramsAndBanksWithAndWithoutChunks)
{
    auto program = Load(Program("FPCh", "Warm", {}, kChunk));
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->isBank);
    EXPECT_EQ(program->chunk, kChunk);
    EXPECT_EQ(program->programs.at(0).name, "Warm");
    EXPECT_EQ(program->fxVersion, 7);

    auto values = Load(Program("FxCk", "Plain", {0.25f, 1.0f}, {}));
    ASSERT_TRUE(values);
    EXPECT_TRUE(values->chunk.empty());
    EXPECT_EQ(values->programs.at(0).values, (std::vector<float>{0.25f, 1.0f}));

    auto bank = Load(Wrapped(Bank("FBCh", 2, {}, kChunk), true));
    ASSERT_TRUE(bank);
    EXPECT_TRUE(bank->isBank);
    EXPECT_TRUE(bank->isBypassed);
    EXPECT_EQ(bank->currentProgram, 3);
    EXPECT_EQ(bank->chunk, kChunk);

    auto plainBank = Load(Bank("FxBk", 1, {Program("FxCk", "A", {0.5f}, {}), Program("FxCk", "B", {}, {})}, {}));
    ASSERT_TRUE(plainBank);
    EXPECT_TRUE(plainBank->chunk.empty());
    ASSERT_EQ(plainBank->programs.size(), 2u);
    EXPECT_EQ(plainBank->programs[1].name, "B");

    auto emptyBank = Load(Bank("FxBk", 1, {}, {}));
    ASSERT_TRUE(emptyBank);
    EXPECT_TRUE(emptyBank->chunk.empty());
}

TEST(Vst2Persistence, RefusesWhatIsNotOneOrIsCut)
{
    EXPECT_FALSE(Load({}));
    EXPECT_FALSE(Load({'<', '?', 'x', 'm', 'l'}));
    const Bytes good = Wrapped(Bank("FBCh", 2, {}, kChunk), false);
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(Load(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)))) << "cut at " << cut;

    // A chunk length beyond the bytes, negative, and a parameter count that cannot fit.
    Bytes longChunk = Program("FPCh", "X", {}, kChunk);
    longChunk[56 + 3] = 200;
    EXPECT_FALSE(Load(longChunk));
    Bytes negative = Program("FPCh", "X", {}, kChunk);
    negative[56] = 0xFF;
    EXPECT_FALSE(Load(negative));
    Bytes manyParams = Program("FxCk", "X", {1.0f}, {});
    manyParams[24] = 0x7F;
    EXPECT_FALSE(Load(manyParams));
}

TEST(Vst2Persistence, SurvivesRandomCorruption)
{
    std::mt19937 random(1234);
    const std::vector<Bytes> seeds = {Wrapped(Bank("FBCh", 2, {}, kChunk), false),
                                      Bank("FxBk", 1, {Program("FxCk", "A", {0.5f, 0.7f}, {})}, {}),
                                      Program("FPCh", "P", {}, kChunk)};
    for (int round = 0; round < 3000; ++round)
    {
        Bytes bytes = seeds[static_cast<std::size_t>(round) % seeds.size()];
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f)
            bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        if (random() % 3 == 0)
            bytes.resize(random() % bytes.size());
        const auto state = Load(bytes);
        if (state)
        {
            EXPECT_LE(state->chunk.size(), bytes.size());
        }
    }
}
