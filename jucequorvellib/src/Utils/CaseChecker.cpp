#include "jucequorvellib/src/Utils/CaseChecker.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <boost/filesystem.hpp>

#include <cctype>
#include <locale>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr const char* kSource = "jucequorvellib/src/CaseChecker";

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    const std::locale locale;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(a[i], locale) != std::toupper(b[i], locale))
            return false;
    return true;
}

void Walk(const std::string& path)
{
    namespace fs = boost::filesystem;
    const fs::path canonical = fs::canonical(fs::path(path), fs::current_path());
    fs::path directory = canonical.root_path();
    for (const fs::path& component : canonical.relative_path()) {
        const std::string wanted = component.string();
        std::string found;
        bool exists = false;
        for (fs::directory_iterator entry(directory), end; entry != end; ++entry) {
            const std::string name = entry->path().filename().string();
            if (EqualIgnoringCase(name, wanted)) {
                found = name;
                exists = true;
                break;
            }
        }
        directory /= component;
        if (!exists)
            throw CException("Internal error: path doesn't exist: " + directory.string(), kSource, __LINE__);
        if (found != wanted) {
            const std::string message =
                "Path " + directory.string() + " doesn't have the right case: expected " + found;
            QUORVEL_LOG("gui", CLog::kError, message);
            throw CException(message, kSource, __LINE__);
        }
    }
}

} // namespace

CaseChecker::CaseChecker()
{
    mTestedPaths.max_load_factor(1.0f);
}

CaseChecker::~CaseChecker() = default;

void CaseChecker::CheckPathOnce(const std::string& path)
{
    if (!mCaseCheckEnabled || mTestedPaths.contains(path))
        return;
    CheckCase(path);
    mTestedPaths.insert(path);
}

void CaseChecker::CheckCase(const std::string& path)
{
    try {
        Walk(path);
    } catch (const boost::filesystem::filesystem_error& error) {
        throw CException("Path " + path + " cannot be checked: " + error.what(), kSource, __LINE__);
    }
}

void CaseChecker::ClearCache()
{
    mTestedPaths.clear();
}

void CaseChecker::SetCaseCheckEnabled(bool enabled)
{
    mCaseCheckEnabled = enabled;
    if (!enabled)
        mTestedPaths.clear();
}

bool ValidateName(std::string_view name, int maximumLength, std::string& message)
{
    if (maximumLength < 0 || name.size() > static_cast<std::size_t>(maximumLength)) {
        message = "The name's length cannot exceed " + std::to_string(maximumLength) + " characters";
        return false;
    }
    if (name.empty()) {
        message = "Please enter a name for this config";
        return false;
    }
    if (name.find_first_not_of(kValidNameCharacters) != std::string_view::npos) {
        message = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
        return false;
    }
    return true;
}

} // namespace Quorvel::JuceQuorvelLib
