#include "engine/processor/SamplesFolder.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include <boost/filesystem.hpp>

namespace Quorvel::engine {

namespace {

namespace bfs = boost::filesystem;

// A folder whose status or emptiness the file system can't tell is treated as unusable, as is
// one without any permission bit or without entries.
bool IsUsable(const std::string& folder)
{
    boost::system::error_code error;
    const bfs::file_status status = bfs::status(folder, error);
    if (error || status.type() == bfs::file_not_found || status.type() == bfs::status_error)
        return false;
    if ((status.permissions() & 0777) == 0)
        return false;
    const bool empty = bfs::is_empty(folder, error);
    return !error && !empty;
}

bool Exists(const std::string& path)
{
    boost::system::error_code error;
    return bfs::exists(path, error) && !error;
}

} // namespace

std::string GetSamplesFolder(const std::string& productName, const Resources& resources)
{
    const std::string product = productName.empty() ? std::string("Harlowe") : productName;
    std::string candidate = resources.GetProgramDataFolder() + "/Quorvel/Samples/" + product;
    if (!IsUsable(candidate)) {
        std::string installed = resources.GetRootFolder() + "/data/sample/" + product;
        if (Exists(installed))
            candidate = std::move(installed);
    }
    auto* log = CLog::Instance();
    if (Exists(candidate)) {
        log->Log("description", CLog::kInfo, "[CONF] Samples located on ", candidate);
        return candidate;
    }
    log->Log("description", CLog::kInfo, "[CONF] No samples folder defined.");
    return {};
}

std::string GetSamplesFolder(const std::string& productName)
{
    return GetSamplesFolder(productName, *Resources::Instance());
}

} // namespace Quorvel::engine
