#include "wrapperlib/src/Params/ParamValue.h"

#include "basictools/LogCapture.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace Quorvel::WrapperLib {
namespace {

std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first = 1)
{
    std::vector<std::uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

std::vector<std::uint8_t> Contents(const ParamValue& value)
{
    return {value.GetData(), value.GetData() + value.GetSize()};
}

TEST(ParamValue, DefaultIsFloatZeroOfFourBytes)
{
    const ParamValue value;
    EXPECT_TRUE(value.IsFloat());
    EXPECT_EQ(value.GetFloat(), 0.0f);
    EXPECT_EQ(value.GetSize(), 4u);
}

struct KindCase
{
    std::size_t length;
    ParamValue::Kind kind;
};

class ParamValueKinds : public testing::TestWithParam<KindCase>
{
};

// Sizes either side of the 16 inline bytes; zero-length data is data, not a float.
INSTANTIATE_TEST_SUITE_P(Lengths, ParamValueKinds,
                         testing::Values(KindCase{0, ParamValue::kInlineData}, KindCase{1, ParamValue::kInlineData},
                                         KindCase{16, ParamValue::kInlineData}, KindCase{17, ParamValue::kHeapData},
                                         KindCase{260, ParamValue::kHeapData}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName(p.length, "bytes"); });

TEST_P(ParamValueKinds, StoresBytesCopiesAndMoves)
{
    const auto bytes = Bytes(GetParam().length);
    ParamValue value(bytes.data(), bytes.size());
    EXPECT_EQ(value.GetKind(), GetParam().kind);
    EXPECT_FALSE(value.IsFloat());
    EXPECT_EQ(Contents(value), bytes);

    ParamValue copy(value);
    EXPECT_EQ(copy.GetKind(), GetParam().kind);
    EXPECT_EQ(Contents(copy), bytes);
    EXPECT_TRUE(copy.Equals(value));
    if (GetParam().kind == ParamValue::kHeapData) {
        EXPECT_NE(copy.GetData(), value.GetData()) << "a copy owns its own block";
    }

    ParamValue assigned(0.25f);
    assigned = value;
    EXPECT_EQ(Contents(assigned), bytes);

    const std::uint8_t* block = value.GetData();
    ParamValue moved(std::move(value));
    EXPECT_EQ(Contents(moved), bytes);
    if (GetParam().kind == ParamValue::kHeapData) {
        EXPECT_EQ(moved.GetData(), block) << "moving hands the block over";
    }
    EXPECT_TRUE(value.IsFloat());
    EXPECT_EQ(value.GetSize(), 4u);

    ParamValue target(Bytes(40).data(), 40);
    target = std::move(moved);
    EXPECT_EQ(Contents(target), bytes);
    EXPECT_TRUE(moved.IsFloat());

    target = std::move(target);
    EXPECT_EQ(Contents(target), bytes) << "self-move changes nothing";
    target = target;
    EXPECT_EQ(Contents(target), bytes) << "self-copy changes nothing";
}

TEST(ParamValue, NullSourceGivesZeroBytes)
{
    for (std::size_t length : {8u, 40u}) {
        ParamValue value(Bytes(length).data(), length);
        value.StoreBytes(nullptr, length);
        EXPECT_EQ(Contents(value), std::vector<std::uint8_t>(length, 0)) << length;
    }
}

struct ReuseCase
{
    std::uint64_t capacity;
    std::uint64_t length;
    bool reused;
    std::uint64_t capacityAfter;
};

class ParamValueHeapReuse : public testing::TestWithParam<ReuseCase>
{
};

// A block is kept while the new length fits and fills at least half of it.
INSTANTIATE_TEST_SUITE_P(Rule, ParamValueHeapReuse,
                         testing::Values(ReuseCase{40, 40, true, 40}, ReuseCase{40, 20, true, 40},
                                         ReuseCase{40, 19, false, 19}, ReuseCase{40, 41, false, 41},
                                         ReuseCase{40, 8, false, 0}),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("capacity", p.capacity, "length", p.length); });

TEST_P(ParamValueHeapReuse, KeepsOrReplacesTheBlock)
{
    ParamValue value(Bytes(GetParam().capacity).data(), GetParam().capacity);
    const std::uint8_t* block = value.GetData();
    const auto bytes = Bytes(GetParam().length, 100);
    value.StoreBytes(bytes.data(), bytes.size());
    EXPECT_EQ(Contents(value), bytes);
    EXPECT_EQ(value.GetHeapCapacity(), GetParam().capacityAfter);
    if (GetParam().reused) {
        EXPECT_EQ(value.GetData(), block);
    }
}

TEST(ParamValue, FloatOverDataFreesTheBlock)
{
    ParamValue value(Bytes(64).data(), 64);
    value.SetFloat(0.75f);
    EXPECT_TRUE(value.IsFloat());
    EXPECT_EQ(value.GetSize(), 4u);
    EXPECT_EQ(value.GetHeapCapacity(), 0u);
    EXPECT_FLOAT_EQ(value.GetFloat(), 0.75f);

    ParamValue data(Bytes(64).data(), 64);
    data = ParamValue(0.5f);
    EXPECT_TRUE(data.EqualsFloat(0.5f));
}

TEST(ParamValue, StoringItsOwnBytesKeepsThem)
{
    const auto bytes = Bytes(30);
    ParamValue value(bytes.data(), bytes.size());
    value.StoreBytes(value.GetData(), 12); // shrinks to inline from its own block
    EXPECT_EQ(Contents(value), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 12));
}

TEST(ParamValue, Equality)
{
    const auto a = Bytes(20);
    auto b = a;
    b[19] = 0;
    const ParamValue data(a.data(), a.size());
    ParamValue same(Bytes(40).data(), 40);
    same.StoreBytes(a.data(), a.size()); // same bytes, in a larger block
    const ParamValue other(b.data(), b.size());
    const ParamValue shorter(a.data(), 19);
    const float one = 1.0f;
    const ParamValue f(one);
    const ParamValue floatBytes(&one, 4); // the float's bytes as data

    EXPECT_TRUE(data.Equals(same));
    EXPECT_FALSE(data.Equals(other));
    EXPECT_FALSE(data.Equals(shorter));
    EXPECT_FALSE(f.Equals(floatBytes));
    EXPECT_TRUE(f.Equals(ParamValue(1.0f)));
    EXPECT_FALSE(f.Equals(ParamValue(0.5f)));
    EXPECT_TRUE(ParamValue(nullptr, 0).Equals(ParamValue(nullptr, 0)));

    EXPECT_TRUE(f.EqualsFloat(1.0f));
    EXPECT_FALSE(f.DiffersFromFloat(1.0f));
    EXPECT_FALSE(data.EqualsFloat(0.0f));
    EXPECT_TRUE(data.DiffersFromFloat(0.0f));
}

TEST(ParamValue, FloatFromDataLogsAndReadsZero)
{
    test::LogCapture log;
    const ParamValue data(Bytes(4).data(), 4);
    EXPECT_EQ(data.GetFloat(), 0.0f);
    EXPECT_EQ(GetParamValueFloat(nullptr), 0.0f);
    const ParamValue f(0.3f);
    EXPECT_FLOAT_EQ(GetParamValueFloat(&f), 0.3f);
    EXPECT_EQ(log.Matching("GetFloat called on a ParamValue containing data.").size(), 2u);
}

} // namespace
} // namespace Quorvel::WrapperLib
