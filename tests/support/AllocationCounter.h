#pragma once

#include <cstddef>

namespace Quorvel::test
{
// Counts the calls of the global operator new (every form) made by the calling thread while it
// is armed, and, in builds without a sanitizer, the calls of malloc, calloc, realloc and the
// aligned forms as well (so allocations inside C libraries count). Linking this file replaces
// these functions in the test program.
//
// Real-time code is checked with:
//     AllocationCounter counter;      // armed from here
//     ...processing loop...
//     EXPECT_EQ(counter.Count(), 0u);
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations by this thread since construction (or the last Reset).
    std::size_t Count() const;
    void Reset();
    // Pauses counting, e.g. around test assertions that format messages.
    void Pause();
    void Resume();

    // Whether malloc and its relatives are counted in this build (not under sanitizers).
    static bool CountsCAllocations();

private:
    std::size_t mStart = 0;
    bool mWasArmed = false;
};
} // namespace Quorvel::test
