#include "jucequorvellib/src/DeclarativeUI/Signals.h"

#include "basictools/CLog.h"

namespace Quorvel::SignalsDetail {

void WarnDuplicate(std::string_view what, std::string_view name)
{
    CLog::Instance()->Log("internal", CLog::kWarning, what, name);
}

} // namespace Quorvel::SignalsDetail
