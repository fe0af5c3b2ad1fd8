#pragma once

#include "basictools/CLog.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// The process-wide log's output lent to a log view of one editor. The log is shared by every
// instance and thread, so the swap happens under the log's own lock, and the previous output is
// put back when the lender ends (the builder that owns the view), unless somebody installed
// another output meanwhile: a closed editor never leaves the log writing into a dead view.
class LogOutputSwap
{
public:
    LogOutputSwap() = default;
    ~LogOutputSwap();
    LogOutputSwap(const LogOutputSwap&) = delete;
    LogOutputSwap& operator=(const LogOutputSwap&) = delete;

    // Installs `output`; a second view replaces the first, and the output found before the first
    // is the one restored.
    void Install(CLog::Output* output);
    // Puts the previous output back now (nothing when this lender's output is no longer installed).
    void Restore();

private:
    CLog::Output* mInstalled = nullptr;
    CLog::Output* mPrevious = nullptr;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
