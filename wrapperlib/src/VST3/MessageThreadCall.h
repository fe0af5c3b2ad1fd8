#pragma once

#include <functional>

namespace Quorvel::WrapperLib {

// Runs `fn` on JUCE's message thread and waits for it (at once when called there, or when no
// message manager exists); an exception it throws travels back to the caller.
void RunOnMessageThreadAndWait(const std::function<void()>& fn);

} // namespace Quorvel::WrapperLib
