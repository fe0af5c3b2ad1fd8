#include "wrapperlib/src/EngineTimer/ProcessDataDrainTimer.h"

#include "wrapperlib/src/QuorvelProcessor/PlugInsMixer.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessDataManager.h"

namespace Quorvel::WrapperLib {

ProcessDataDrainTimer::ProcessDataDrainTimer(ProcessDataManager& manager, PlugInsMixer* mixer)
    : mManager(manager), mMixer(mixer)
{
    startTimer(kIntervalMs);
}

ProcessDataDrainTimer::~ProcessDataDrainTimer()
{
    stopTimer();
}

void ProcessDataDrainTimer::timerCallback()
{
    mManager.DrainOutputQueues();
    if (mMixer != nullptr)
        mMixer->ReportAudioThreadErrors();
}

} // namespace Quorvel::WrapperLib
