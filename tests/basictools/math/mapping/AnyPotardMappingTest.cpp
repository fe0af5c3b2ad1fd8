#include "basictools/math/mapping/AnyPotardMapping.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/math/mapping/TablePotardMapping.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Quorvel::MappingTools::AnyPotardMapping;
using Quorvel::MappingTools::CreatePotardMapping;
using Quorvel::MappingTools::TablePotardMapping;
using Alternative = AnyPotardMapping::Alternative;

// Modules name mapping types by these constants: a kind's number must build that same kind.
TEST(AnyPotardMapping, KindNumbersAreTheTypeIdsThatBuildThem)
{
    for (unsigned typeId = 1; typeId <= Quorvel::MappingTools::kLastPotardMappingType; ++typeId)
    {
        // Order and centre each kind accepts: a break inside (0, 1) for the piecewise-linear
        // kind, a range for the inverse, base frequency and note count for semitones.
        float order = 2.0f, center = 0.3f;
        if (typeId == 14)
            order = 0.5f;
        else if (typeId == 15)
            order = 1.0f, center = 100.0f;
        else if (typeId == 16)
            order = 55.0f, center = 88.0f;
        const AnyPotardMapping holder = CreatePotardMapping(typeId, -1, 1.0f, 100.0f, order, center);
        const int expected = typeId == 8 ? int(Alternative::kExponential) : int(typeId); // the "PotA" taper
        EXPECT_EQ(holder.GetAlternative(), expected) << "type " << typeId;
        // A copy rebuilds the same kind from the number.
        AnyPotardMapping copy;
        copy = holder;
        EXPECT_EQ(copy.GetAlternative(), expected) << "type " << typeId;
        EXPECT_FLOAT_EQ(copy.ToPlainValue(0.37f), holder.ToPlainValue(0.37f)) << "type " << typeId;
    }
}

TEST(AnyPotardMapping, DefaultIsLinearOverTheUnitRange)
{
    const AnyPotardMapping holder;
    EXPECT_EQ(holder.GetAlternative(), Alternative::kLinear);
    EXPECT_EQ(holder.GetMinimum(), 0.0f);
    EXPECT_EQ(holder.GetMaximum(), 1.0f);
    EXPECT_EQ(holder.GetPrecision(), -1);
    EXPECT_FALSE(holder.IsAbsolute());
    EXPECT_FALSE(holder.IsReversed());
    EXPECT_EQ(holder.ToPlainValue(0.3f), 0.3f);
}

TEST(AnyPotardMapping, CopiesAreIndependentValues)
{
    auto original = std::make_unique<AnyPotardMapping>(CreatePotardMapping(12, 2, 0.0f, 1.0f, 4.0f, 0.0f));
    original->SetReversed(true);
    const AnyPotardMapping copy(*original);
    original.reset(); // the copy holds its own mapping, not a pointer into the original

    EXPECT_EQ(copy.GetAlternative(), Alternative::kHarmonic);
    EXPECT_TRUE(copy.IsAbsolute());
    EXPECT_TRUE(copy.IsReversed());
    EXPECT_EQ(copy.GetPrecision(), 2);
    EXPECT_FLOAT_EQ(copy.ToPlainValue(0.0f), 4.0f);

    // Assignment switches kinds and recomputes the absolute flag.
    AnyPotardMapping target = CreatePotardMapping(2, -1, 10.0f, 20.0f, 2.0f, 0.5f);
    target = copy;
    EXPECT_EQ(target.GetAlternative(), Alternative::kHarmonic);
    EXPECT_TRUE(target.IsAbsolute());
    target = CreatePotardMapping(3, -1, 10.0f, 20.0f, 2.0f, 0.5f);
    EXPECT_FALSE(target.IsAbsolute());
    EXPECT_FLOAT_EQ(target.ToPlainValue(0.5f), 17.5f);

    const AnyPotardMapping& self = target;
    target = self;
    EXPECT_FLOAT_EQ(target.ToPlainValue(0.5f), 17.5f);
}

TEST(AnyPotardMapping, MovedFromHolderIsLinearWithItsOldRange)
{
    AnyPotardMapping source = CreatePotardMapping(16, 1, 100.0f, 200.0f, 20.0f, 121.0f);
    const AnyPotardMapping moved(std::move(source));
    EXPECT_FLOAT_EQ(moved.ToPlainValue(1.0f), 20480.0f);

    EXPECT_EQ(source.GetAlternative(), Alternative::kLinear); // NOLINT(bugprone-use-after-move)
    EXPECT_FALSE(source.IsAbsolute());
    EXPECT_EQ(source.GetMinimum(), 100.0f);
    EXPECT_EQ(source.GetMaximum(), 200.0f);
    EXPECT_FLOAT_EQ(source.ToPlainValue(0.5f), 150.0f);

    AnyPotardMapping target;
    AnyPotardMapping other = CreatePotardMapping(14, -1, 0.0f, 1.0f, 0.5f, 0.0f);
    target = std::move(other);
    EXPECT_EQ(target.GetAlternative(), Alternative::kPiecewiseLinear);
    EXPECT_EQ(other.GetAlternative(), Alternative::kLinear); // NOLINT(bugprone-use-after-move)
}

TEST(TablePotardMapping, InterpolatesAndInverts)
{
    const TablePotardMapping table(std::vector<float>{1.0f, 2.0f, 4.0f});
    const struct
    {
        float x;
        float y;
    } points[] = {{0.0f, 1.0f}, {0.25f, 1.5f}, {0.5f, 2.0f}, {0.75f, 3.0f}, {1.0f, 4.0f}};
    for (const auto& p : points) {
        EXPECT_FLOAT_EQ(table.NormalizedToValue(p.x), p.y) << "x = " << p.x;
        EXPECT_FLOAT_EQ(table.ValueToNormalized(p.y), p.x) << "y = " << p.y;
    }
    // Outside the table: clamped, never read beyond it.
    EXPECT_EQ(table.ValueToNormalized(0.5f), 0.0f);
    EXPECT_EQ(table.ValueToNormalized(5.0f), 1.0f);
    EXPECT_EQ(table.ValueToNormalized(std::numeric_limits<float>::max()), 1.0f);
    EXPECT_EQ(table.NormalizedToValue(1.5f), 4.0f);
    EXPECT_EQ(table.NormalizedToValue(-0.5f), 1.0f);
    EXPECT_EQ(table.NormalizedToValue(std::numeric_limits<float>::quiet_NaN()), 1.0f);
    EXPECT_EQ(table.GetFirstValue(), 1.0f);
    EXPECT_EQ(table.GetLastValue(), 4.0f);

    const TablePotardMapping single(std::vector<float>{3.0f});
    EXPECT_EQ(single.NormalizedToValue(0.7f), 3.0f);
    EXPECT_EQ(single.ValueToNormalized(3.0f), 0.0f);
    EXPECT_EQ(single.ValueToNormalized(4.0f), 1.0f);
}

TEST(TablePotardMapping, RefusesTablesThatCannotBeInverted)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        std::vector<float> points;
        const char* message;
    } cases[] = {
        {{}, "TablePotardMapping: empty table."},
        {{1.0f, 1.0f}, "TablePotardMapping: table is not striclty increasing."},
        {{2.0f, 1.0f}, "TablePotardMapping: table is not striclty increasing."},
        {{1.0f, nan, 3.0f}, "TablePotardMapping: table is not striclty increasing."},
        {{1.0f, inf}, "TablePotardMapping: table holds a value that is not a finite number."},
        {{nan}, "TablePotardMapping: table holds a value that is not a finite number."},
    };
    for (const auto& c : cases) {
        std::vector<float> points = c.points;
        try {
            const TablePotardMapping table(std::move(points));
            ADD_FAILURE() << "accepted a table of " << c.points.size() << " points";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(TablePotardMapping, HoldersShareTheTableAndTakeItsRange)
{
    const TablePotardMapping table(std::vector<float>{1.0f, 2.0f, 4.0f});
    const AnyPotardMapping holder(table);
    EXPECT_EQ(holder.GetAlternative(), Alternative::kExternal);
    EXPECT_TRUE(holder.IsAbsolute());
    EXPECT_EQ(holder.GetMinimum(), 1.0f);
    EXPECT_EQ(holder.GetMaximum(), 4.0f);
    EXPECT_FLOAT_EQ(holder.ToPlainValue(0.75f), 3.0f);
    EXPECT_FLOAT_EQ(holder.ToNormalizedValue(3.0f), 0.75f);

    {
        const AnyPotardMapping copy(holder);
        EXPECT_EQ(&copy.GetMapping(), &table);
        AnyPotardMapping assigned = CreatePotardMapping(5, -1, 0.0f, 1.0f, 3.0f, 0.0f);
        assigned = holder;
        EXPECT_EQ(&assigned.GetMapping(), &table);
    }
    // Destroying the copies left the table alone.
    EXPECT_FLOAT_EQ(table.NormalizedToValue(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(holder.ToPlainValue(0.25f), 1.5f);
}

} // namespace
