#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

// The real-time tests of this program rely on the counter seeing every allocation of the
// armed thread and none of the others.
TEST(AllocationCounter, SeesAllocationsOfItsThreadOnly)
{
    Quorvel::test::AllocationCounter counter;
    auto single = std::make_unique<int>(3);
    std::vector<float> vector(100);
    auto* aligned = new (std::align_val_t{64}) float[4];
    ::operator delete[](aligned, std::align_val_t{64});
    EXPECT_EQ(counter.Count(), 3u);

    const std::size_t before = counter.Count();
    std::thread other([] { std::vector<int> v(10); (void)v; });
    other.join();
    // Starting the thread allocates on this thread; the vector inside it is not counted.
    EXPECT_LE(counter.Count() - before, 2u);
}
