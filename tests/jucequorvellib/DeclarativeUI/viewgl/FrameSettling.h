#pragma once

// Waiting for an editor's OpenGL frames to settle after its context attached: the first picture
// and the frames the window system asks for (the exposures of the windows just mapped) come in
// their own time, longer on a loaded machine; only after them is the editor idle.
#include "support/MessagePump.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace Quorvel::test {

// Dispatches messages until `frameCount` has not changed for `quiet`; false when frames still
// come at `limit`.
inline bool PumpUntilFramesSettle(const std::function<std::uint64_t()>& frameCount, std::chrono::milliseconds quiet,
                                  std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    std::uint64_t seen = frameCount();
    auto lastChange = std::chrono::steady_clock::now();
    return PumpMessagesUntil(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (const std::uint64_t count = frameCount(); count != seen)
            {
                seen = count;
                lastChange = now;
            }
            return now - lastChange >= quiet;
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
}

} // namespace Quorvel::test
