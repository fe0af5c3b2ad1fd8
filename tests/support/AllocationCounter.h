#pragma once

#include <cstddef>

namespace Quorvel::test {

// Counts the heap allocations made by the calling thread while it is armed. The counter replaces
// the global operator new (every form), so anything that allocates through the standard
// allocators is seen, also inside the standard library. Other threads are never counted.
class AllocationCounter
{
public:
    // Starts counting on this thread from zero.
    AllocationCounter();
    // Stops counting.
    ~AllocationCounter();

    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations made by this thread since construction.
    std::size_t Count() const;
};

} // namespace Quorvel::test
