#include "basictools/PerfTicks.h"

#include <thread>

namespace Quorvel {

double CalibratePerfTicks(std::chrono::milliseconds calibrationTime)
{
#if defined(__x86_64__) || defined(__i386__)
    using Clock = std::chrono::steady_clock;
    const auto wallStart = Clock::now();
    const std::uint64_t tickStart = ReadPerfTicks();
    std::this_thread::sleep_for(calibrationTime);
    const auto wallEnd = Clock::now();
    const std::uint64_t tickEnd = ReadPerfTicks();
    const double micros = std::chrono::duration<double, std::micro>(wallEnd - wallStart).count();
    const double ticks = static_cast<double>(tickEnd - tickStart);
    return ticks > 0.0 ? micros / ticks : 0.001;
#else
    (void)calibrationTime;
    return 0.001; // the ticks are nanoseconds already
#endif
}

} // namespace Quorvel
