#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace Quorvel::JuceQuorvelLib {

// Guards against resource paths whose letter case differs from the file system: a description
// that writes Knob.png for knob.png works where names fold case and breaks where they do not.
// While enabled, every path is walked component by component against the directory entries
// and a mismatch throws CException naming the spelling found on disk.
class CaseChecker
{
public:
    CaseChecker();
    virtual ~CaseChecker();

    // Tests `path` once per checker while enabled; a path that fails is not remembered.
    void CheckPathOnce(const std::string& path);
    // The test itself. File-system errors (a missing component, an unreadable folder) are
    // turned into CException so that they stop the resource load like a case mismatch.
    static void CheckCase(const std::string& path);
    // Forgets the tested paths.
    virtual void ClearCache();

    bool IsCaseCheckEnabled() const { return mCaseCheckEnabled; }
    // Switching the tests off also forgets the tested paths.
    void SetCaseCheckEnabled(bool enabled);
    std::size_t GetTestedPathCount() const { return mTestedPaths.size(); }

private:
    bool mCaseCheckEnabled = false;
    std::unordered_set<std::string> mTestedPaths;
};

// The characters a user may type in a name the system saves under.
inline constexpr std::string_view kValidNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

// The rule for user-typed names: length at most `maximumLength` bytes, not empty, only the
// allowed characters (bytes of multi-byte characters are refused). On false, `message` says why.
bool ValidateName(std::string_view name, int maximumLength, std::string& message);

} // namespace Quorvel::JuceQuorvelLib
