#include "platform/sfz/SfzLog.h"

#if __has_include("basictools/CLog.h")
#include "basictools/CLog.h"
#else
#include <cstdio>
#endif

namespace Quorvel::sfz {

void LogEngineMessage(int level, const std::string& text)
{
#if __has_include("basictools/CLog.h")
    CLog::Instance()->Log("audio_engine", level, text);
#else
    if (level >= kLogError)
        std::fprintf(stderr, "audio_engine: %s\n", text.c_str());
#endif
}

} // namespace Quorvel::sfz
