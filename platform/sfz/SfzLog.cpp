#include "platform/sfz/SfzLog.h"

#include "basictools/CLog.h"

namespace Quorvel::sfz {

void LogEngineMessage(int level, const std::string& text)
{
    CLog::Instance()->Log("audio_engine", level, text);
}

} // namespace Quorvel::sfz
