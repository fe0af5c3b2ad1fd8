#pragma once

#include <chrono>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Quorvel {

// The cheapest monotonic tick source of the machine: the processor's time-stamp counter
// where there is one (a few cycles, no system call), else the monotonic clock in ns.
inline std::uint64_t ReadPerfTicks()
{
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
#endif
}

// Microseconds per tick of ReadPerfTicks, measured over `calibrationTime` against the
// monotonic clock (the counter's rate is not published by the processor).
double CalibratePerfTicks(std::chrono::milliseconds calibrationTime = std::chrono::milliseconds(10));

} // namespace Quorvel
