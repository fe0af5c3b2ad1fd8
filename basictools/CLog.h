#pragma once

#include "basictools/CSingleton.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <sstream>
#include <string>
#include <string_view>

namespace Quorvel {

// The diagnostic log: one per deliverable, reached through CLog::Instance(). Silent until a
// configuration switches console output on or opens a file; while silent, IsEnabled reads two
// flags and returns, so a call site costs nothing but that test.
//
// Every operation may be called from any thread. Categories are looked up under a
// reader/writer lock, lines are written whole under an output lock, and configuration runs
// under its own mutex. Lock order: configuration, categories, outputs; the sink lock is only
// taken while no other lock of the log is held.
class CLog : public CSingleton<CLog>
{
public:
    enum Level : int
    {
        kDebug = 0,
        kInfo = 1,
        kNotice = 2,
        kWarning = 3,
        kError = 4,
        kExcept = 5,
        kAssert = 6,
    };

    // Threshold of a category that no configuration names.
    static constexpr int kDefaultThreshold = kWarning;
    static constexpr unsigned kCategoryWidth = 11;

    // Receives every written line (the GUI's log view). Called on the writing thread, one call
    // at a time; SetOutput waits until a call in progress has returned. A sink must therefore
    // not wait for a thread that may be inside SetOutput or writing a line (queue the line and
    // hand it to the GUI asynchronously instead of blocking on the message thread).
    class Output
    {
    public:
        // `line` is the complete formatted line, line feed included, without colour codes.
        virtual void Write(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    // Everything a configuration sets; a configuration replaces it as a whole.
    struct Settings
    {
        std::map<std::string, int, std::less<>> categories; // name → threshold
        std::string outputFileName;                         // empty: no file
        int rotationCount = 0;                              // LogRotate
        bool extendedFileName = true;                       // ExtendedFilename
        bool consoleOutput = false;                         // LogInRelease
        bool colors = true;                                 // LogOutputColors
        bool fileOpen = false;
        bool csvFormat = false; // CsvFormat
    };

    // The parts of one line, for the two line formats.
    struct LineFields
    {
        std::int64_t milliseconds = 0;
        std::uint64_t threadId = 0;
        std::string_view category;
        int level = 0;
        std::string_view message;
    };

    CLog();
    ~CLog() override;
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    // Whether a line of this category and level passes. Adds a missing category at the
    // default threshold once output is on; a silent log touches nothing.
    bool IsEnabled(std::string_view category, int level)
    {
        if (!mConsoleOutput.load(std::memory_order_relaxed) && !mFileOpen.load(std::memory_order_relaxed))
            return false;
        return IsEnabledForCategory(category, level);
    }

    // Formats the stream's content as one line and sends it to the outputs. Writes
    // unconditionally: callers test IsEnabled first.
    void Write(std::string_view category, int level, const std::ostringstream& message);

    std::string FormatLine(std::string_view category, int level, const std::ostringstream& message) const;
    std::string FormatCsvLine(std::string_view category, int level, const std::ostringstream& message) const;

    // The line formats from explicit time and thread (FormatLine and FormatCsvLine use now and
    // the calling thread).
    static std::string ComposeLine(const LineFields& fields, unsigned categoryWidth = kCategoryWidth);
    static std::string ComposeCsvLine(const LineFields& fields);

    // The typed writer: formats nothing unless the line passes. Returns whether it passed.
    template <class... Parts>
    bool Log(std::string_view category, int level, const Parts&... parts)
    {
        if (!IsEnabled(category, level))
            return false;
        WriteParts(category, level, parts...);
        return true;
    }

    // Log with the prefix file ":" line " [" function "] " (callers pass their file's base name).
    template <class... Parts>
    bool LogWithLocation(std::string_view category, int level, const char* file, int line,
                         const char* function, const Parts&... parts)
    {
        if (!IsEnabled(category, level))
            return false;
        WriteParts(category, level, file, ':', line, " [", function, "] ", parts...);
        return true;
    }

    // Throws std::logic_error carrying `text` when level 5 passes for the category; otherwise
    // returns whether level 6 passes.
    bool ThrowIfExceptLevel(std::string_view category, std::string_view text);

    // Level of a name ("debug" ... "assert", case-sensitive); an unknown name is reported on
    // the standard output and reads as 4 ("error").
    static int ParseLevel(std::string_view name);
    static std::string_view LevelName(int level);

    void SetCategoryLevel(std::string_view category, int level);
    std::optional<int> GetCategoryLevel(std::string_view category) const;
    Settings GetSettings() const;

    // The sink is not owned; pass null to remove it.
    void SetOutput(Output* output);
    Output* GetOutput() const;
    // Installs `output` and returns the one it replaces, in one step under the sink lock.
    Output* ExchangeOutput(Output* output);
    // Puts `replacement` back only while `expected` is still installed (someone else may have
    // installed an output since); answers whether it did.
    bool ReplaceOutputIf(Output* expected, Output* replacement);

    // The failed-check line forms.
    static std::string FormatFailedCheck(std::string_view condition, std::string_view file, int line,
                                         std::string_view message);
    static std::string FormatFailedAssertion(std::string_view condition, std::string_view file, int line,
                                             std::string_view message);
    // Soft check: a level-4 line under the caller's category.
    void ReportFailedCheck(std::string_view category, std::string_view condition, const char* file, int line,
                           std::string_view message);
    // Assertion: a level-4 line, then ThrowIfExceptLevel with the same text.
    void ReportFailedAssertion(std::string_view category, std::string_view condition, const char* file,
                               int line, std::string_view message);

    // --- Configuration (plug-in only; the engine library never switches its log on) ---

    // Reads a configuration file, installs its settings and opens the output file. An empty or
    // missing file keeps the settings and only adds `defaultOutputFile` when it is not empty.
    // Takes the log's configuration mutex itself.
    void ReadConfig(const std::string& configPath, const std::string& defaultOutputFile, bool verbose,
                    bool reportMissing);
    void LoadConfigFile(const std::string& configPath, bool verbose, bool reportMissing);

    // Plug-in controllers: the first one of the process applies "log.conf" from the resource
    // folders; the last one returns the log to silent. The log object itself stays, because
    // other threads may still be writing through it.
    static void AttachClient();
    // Same, with the look-up of the configuration file given (returns the path or empty).
    static void AttachClient(const std::function<std::string()>& findConfigFile);
    static void DetachClient();
    static int ClientCount();

    // The configuration's folder for bare output file names (the user's desktop, ends in "/").
    // Tests and embedders may replace the look-up; null restores the default.
    static void SetDesktopFolderLookup(std::function<std::string()> lookup);

    // Output file naming: the rotated name (advances the counter file "<name>_N") and the
    // time-stamp suffix of the extended file name ("_2026_Dec_15_19-45-24").
    static std::string RotatedFileName(const std::string& name, int rotationCount);
    static std::string TimeStampSuffix(std::time_t startTime);

    std::time_t StartTime() const noexcept { return mStartWallTime.load(std::memory_order_relaxed); }

private:
    // Kept out of line so that a call site that does not pass stays a flag test.
    template <class... Parts>
    [[gnu::noinline]] void WriteParts(std::string_view category, int level, const Parts&... parts)
    {
        std::ostringstream stream;
        (stream << ... << parts);
        Write(category, level, stream);
    }

    bool IsEnabledForCategory(std::string_view category, int level);
    std::int64_t MillisecondsSinceStart() const;
    void WriteRaw(const std::string& text);
    void ResetToSilent();
    std::string CompleteOutputFileName(const Settings& settings) const;

    // Configuration and SetCategoryLevel.
    mutable std::mutex mConfigMutex;
    // The category table.
    mutable std::shared_mutex mCategoriesMutex;
    // Every other setting and the file.
    mutable std::mutex mOutputMutex;
    // The sink pointer, held while the sink runs.
    mutable std::recursive_mutex mSinkMutex;

    Output* mOutput = nullptr;
    Settings mSettings;
    std::ofstream mFile;

    // Mirrors of the settings for the lock-free paths.
    std::atomic<bool> mConsoleOutput{false};
    std::atomic<bool> mFileOpen{false};
    std::atomic<bool> mCsvFormat{false};
    std::atomic<std::int64_t> mStartSteadyMicroseconds{0};
    std::atomic<std::time_t> mStartWallTime{0};
};

// Write `text` at level 3 ("warning") and 4 ("error").
void LogWarningText(const std::string& category, const std::string& text);
void LogErrorText(const std::string& category, const std::string& text);

// The base name of a path, at compile time for __FILE__.
constexpr const char* SourceFileName(const char* path) noexcept
{
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

} // namespace Quorvel

// A line with the caller's file, line and function in front.
#define QUORVEL_LOG(category, level, ...)                                                              \
    ::Quorvel::CLog::Instance()->LogWithLocation((category), (level), ::Quorvel::SourceFileName(__FILE__), \
                                                 __LINE__, __func__, __VA_ARGS__)

// Soft check: when the condition is false, writes a level-4 line under `category`; evaluates to
// the condition so the caller can go on or return.
#define QUORVEL_CHECK(category, condition, message)                                                    \
    ((condition) ? true                                                                                \
                 : (::Quorvel::CLog::Instance()->ReportFailedCheck(                                    \
                        (category), #condition, ::Quorvel::SourceFileName(__FILE__), __LINE__, (message)), \
                    false))

// Assertion: as the soft check, then throws std::logic_error when the category's threshold is 5
// or lower and the log has output on.
#define QUORVEL_ASSERT_IN(category, condition, message)                                                \
    ((condition) ? true                                                                                \
                 : (::Quorvel::CLog::Instance()->ReportFailedAssertion(                                \
                        (category), #condition, ::Quorvel::SourceFileName(__FILE__), __LINE__, (message)), \
                    false))
#define QUORVEL_ASSERT(condition, message) QUORVEL_ASSERT_IN("internal", condition, message)
