#include "wrapperlib/src/VST3/ControllerNeighbours.h"

#include "wrapperlib/src/VST3/FirstMessageTiming.h"

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::DeclarativeUI::FrameStatistics;
using JuceQuorvelLib::DeclarativeUI::FrameStatisticsRing;

IPerformanceManager::IPerformanceManager()
    : mFrames(FirstMessageTiming::GetModuleStart(),
              [this](double seconds) { RecordMeasure(FrameStatisticsRing::kFirstPaintName, "s", seconds); })
{
}

IPerformanceManager::~IPerformanceManager() = default;

bool IPerformanceManager::RecordFrameStatistics(const FrameStatistics& statistics)
{
    return mFrames.RecordFrameStatistics(statistics);
}

} // namespace Quorvel::WrapperLib
