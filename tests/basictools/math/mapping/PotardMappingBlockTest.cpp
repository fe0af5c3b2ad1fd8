#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/math/mapping/TablePotardMapping.h"
#include "support/AllocationCounter.h"
#include "support/ParamNames.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ostream>
#include <vector>

namespace {

using Quorvel::MappingTools::AnyPotardMapping;
using Quorvel::MappingTools::CreatePotardMapping;
using Quorvel::MappingTools::TablePotardMapping;
using Quorvel::test::AllocationCounter;

struct BlockCase
{
    unsigned typeId;
    float order;
    float center;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << "type " << c.typeId << " (" << c.order << ", " << c.center << ")";
}

// Every type id, with parameters that exercise both halves of the two-piece kinds and both
// power paths (whole powers are products, the others go through exp and log).
constexpr BlockCase kEveryTypeId[] = {
    {0, 0.0f, 0.0f},   {1, 1.0f, 0.5f},    {2, 2.7f, 0.5f},  {2, 2.0f, 0.5f},     {3, 0.4f, 0.5f},
    {3, 3.0f, 0.5f},   {4, 5.0f, 0.0f},
    {4, -3.0f, 0.0f},  {5, 4.0f, 0.0f},    {6, 3.0f, 0.0f},  {7, 2.5f, 0.3f},     {7, 0.5f, 0.7f},
    {8, 0.0f, 0.0f},   {9, 0.0f, 0.0f},    {10, 0.0f, 0.0f}, {11, 0.0f, 0.0f},    {12, 8.0f, 0.0f},
    {13, 0.0f, 0.0f},  {14, 0.2f, 0.0f},   {15, 0.5f, 8.0f}, {15, -8.0f, -0.5f},  {16, 27.5f, 88.0f},
};

// Normalized inputs that include the exact end points and the middle, where kinds switch piece.
float Input(unsigned i)
{
    static constexpr float kInputs[] = {0.0f, 1.0f, 0.5f, 0.013f, 0.25f, 0.749f, 0.75f, 0.999f, 0.37f, 0.6f, 0.0001f};
    return kInputs[i % (sizeof kInputs / sizeof kInputs[0])];
}

// The block forms use four-lane polynomial approximations of exp and log: they agree with the
// scalar forms to a few units in the last place.
void ExpectAgreement(const float* block, const float* inputs, unsigned count, const
                     Quorvel::MappingTools::IPotardMapping& mapping)
{
    for (unsigned i = 0; i < count; ++i) {
        const float scalar = mapping.NormalizedToValue(inputs[i]);
        EXPECT_NEAR(block[i], scalar, 1e-6f + 4e-6f * std::fabs(scalar))
            << "value " << i << " of " << count << ", x = " << inputs[i];
    }
}

class MappingBlock : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(MappingBlock, AgreesWithTheScalarFormForEveryLength)
{
    const auto& c = GetParam();
    const AnyPotardMapping holder = CreatePotardMapping(c.typeId, -1, 0.0f, 1.0f, c.order, c.center);
    for (const unsigned count : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 44u}) {
        // One float of offset: blocks of odd start addresses must map too.
        for (const unsigned offset : {0u, 1u}) {
            std::vector<float> inputs(count);
            for (unsigned i = 0; i < count; ++i)
                inputs[i] = Input(i + count);
            alignas(16) float storage[48];
            float* block = storage + offset;
            std::copy(inputs.begin(), inputs.end(), block);
            holder.GetMapping().NormalizedToValueBlock(block, count);
            ExpectAgreement(block, inputs.data(), count, holder.GetMapping());
        }
    }
}

TEST_P(MappingBlock, HolderBlockAgreesWithItsPlainValues)
{
    const auto& c = GetParam();
    AnyPotardMapping holder = CreatePotardMapping(c.typeId, -1, -2.0f, 6.0f, c.order, c.center);
    for (const bool reversed : {false, true}) {
        holder.SetReversed(reversed);
        // Out-of-range inputs are clamped as ToPlainValue clamps them.
        const float source[7] = {-0.5f, 0.0f, 0.3f, 0.5f, 0.71f, 1.0f, 1.5f};
        float block[7];
        holder.ToPlainValueBlock(block, source, 7);
        for (unsigned i = 0; i < 7; ++i) {
            const float plain = holder.ToPlainValue(source[i]);
            EXPECT_NEAR(block[i], plain, 1e-5f + 4e-6f * std::fabs(plain)) << "x = " << source[i];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryTypeId, MappingBlock, ::testing::ValuesIn(kEveryTypeId),
                         [](const auto& info) { const auto& p = info.param; return ::Quorvel::test::ParamName("type", p.typeId, "order", p.order, "center", p.center); });

TEST(MappingBlock, TableAgreesWithItsScalarForm)
{
    const TablePotardMapping table(std::vector<float>{20.0f, 50.0f, 300.0f, 1200.0f, 5000.0f, 20000.0f});
    for (const unsigned count : {1u, 3u, 5u, 7u, 44u}) {
        std::vector<float> inputs(count);
        for (unsigned i = 0; i < count; ++i)
            inputs[i] = Input(i + 3);
        std::vector<float> block = inputs;
        table.NormalizedToValueBlock(block.data(), count);
        ExpectAgreement(block.data(), inputs.data(), count, table);
    }
}

// Mapping values and blocks, and copying holders, allocate nothing: parameters do it on the
// audio thread.
TEST(MappingBlock, MappingAndCopyingAllocateNothing)
{
    const TablePotardMapping table(std::vector<float>{1.0f, 2.0f, 4.0f, 8.0f});
    std::vector<AnyPotardMapping> holders;
    for (const auto& c : kEveryTypeId)
        holders.push_back(CreatePotardMapping(c.typeId, -1, 10.0f, 20.0f, c.order, c.center));
    holders.emplace_back(table);
    std::vector<AnyPotardMapping> copies(holders.size());
    alignas(16) std::array<float, 44> block{};
    float sum = 0.0f;

    AllocationCounter counter;
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t h = 0; h < holders.size(); ++h) {
            const AnyPotardMapping& holder = holders[h];
            for (unsigned i = 0; i < block.size(); ++i)
                block[i] = float(i) / float(block.size() - 1);
            holder.GetMapping().NormalizedToValueBlock(block.data(), unsigned(block.size()));
            holder.ToPlainValueBlock(block.data(), block.data(), 43);
            sum += holder.ToPlainValue(0.4f) + holder.ToNormalizedValue(block[7]);
            copies[h] = holder;
            AnyPotardMapping moved(std::move(copies[h]));
            copies[h] = std::move(moved);
        }
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
