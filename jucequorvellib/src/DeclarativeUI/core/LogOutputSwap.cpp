#include "jucequorvellib/src/DeclarativeUI/core/LogOutputSwap.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

LogOutputSwap::~LogOutputSwap()
{
    Restore();
}

void LogOutputSwap::Install(CLog::Output* output)
{
    CLog::Output* previous = CLog::Instance()->ExchangeOutput(output);
    if (mInstalled == nullptr || previous != mInstalled)
        mPrevious = previous;
    mInstalled = output;
}

void LogOutputSwap::Restore()
{
    if (mInstalled == nullptr)
        return;
    CLog::Instance()->ReplaceOutputIf(mInstalled, mPrevious);
    mInstalled = nullptr;
    mPrevious = nullptr;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
