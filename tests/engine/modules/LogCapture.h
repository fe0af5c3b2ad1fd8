#pragma once

#include "basictools/LogTestSupport.h"

namespace Quorvel::engine::test {

// Turns the engine's log on for one test (written to a temporary file) and collects its lines.
using LogCapture = LogTestSupport::ScopedLog;

} // namespace Quorvel::engine::test
