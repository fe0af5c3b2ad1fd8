#include "basictools/CLog.h"

#include <array>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <stdexcept>
#include <utility>

#include <unistd.h>

namespace Quorvel {

namespace {

constexpr std::array<std::string_view, 7> kLevelNames = {"debug",  "info",   "notice", "warning",
                                                         "error",  "except", "assert"};

std::int64_t SteadyMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint64_t CurrentThreadId()
{
    static thread_local const std::uint64_t id = static_cast<std::uint64_t>(::gettid());
    return id;
}

} // namespace

CLog::CLog()
    : mStartSteadyMicroseconds(SteadyMicroseconds()), mStartWallTime(std::time(nullptr))
{
    std::cout.clear();
}

CLog::~CLog() = default;

bool CLog::IsEnabledForCategory(std::string_view category, int level)
{
    {
        std::shared_lock<std::shared_mutex> lock(mCategoriesMutex);
        const auto found = mSettings.categories.find(category);
        if (found != mSettings.categories.end())
            return level >= found->second;
    }
    std::unique_lock<std::shared_mutex> lock(mCategoriesMutex);
    // Another thread or a configuration may have added it meanwhile: keep its threshold.
    const auto [entry, inserted] = mSettings.categories.try_emplace(std::string(category), kDefaultThreshold);
    (void)inserted;
    return level >= entry->second;
}

std::string_view CLog::LevelName(int level)
{
    if (level < 0 || level >= static_cast<int>(kLevelNames.size()))
        return "unknown";
    return kLevelNames[static_cast<std::size_t>(level)];
}

std::string CLog::ComposeLine(const LineFields& fields, unsigned categoryWidth)
{
    std::ostringstream line;
    line << std::left << "| " << std::setw(9) << fields.milliseconds << " | T" << std::setw(5) << fields.threadId
         << " | " << std::setw(static_cast<int>(categoryWidth)) << fields.category << " | " << std::setw(7)
         << LevelName(fields.level) << " | " << fields.message << '\n';
    return std::move(line).str();
}

std::string CLog::ComposeCsvLine(const LineFields& fields)
{
    std::string line = std::to_string(fields.milliseconds);
    line += ',';
    line += std::to_string(fields.threadId);
    line += ',';
    line += fields.category;
    line += ',';
    line += LevelName(fields.level);
    line += ",\"";
    for (const char c : fields.message) {
        if (c == '"')
            line += '"';
        line += c;
    }
    line += "\"\n";
    return line;
}

std::int64_t CLog::MillisecondsSinceStart() const
{
    return (SteadyMicroseconds() - mStartSteadyMicroseconds.load(std::memory_order_relaxed)) / 1000;
}

std::string CLog::FormatLine(std::string_view category, int level, const std::ostringstream& message) const
{
    return ComposeLine({MillisecondsSinceStart(), CurrentThreadId(), category, level, message.view()});
}

std::string CLog::FormatCsvLine(std::string_view category, int level, const std::ostringstream& message) const
{
    return ComposeCsvLine({MillisecondsSinceStart(), CurrentThreadId(), category, level, message.view()});
}

void CLog::Write(std::string_view category, int level, const std::ostringstream& message)
{
    const std::string line = mCsvFormat.load(std::memory_order_relaxed) ? FormatCsvLine(category, level, message)
                                                                        : FormatLine(category, level, message);
    {
        std::lock_guard<std::mutex> lock(mOutputMutex);
        if (mSettings.fileOpen) {
            // The file takes the lines alone: console output is not used meanwhile.
            mFile << line;
            mFile.flush();
        } else if (mSettings.consoleOutput) {
            const bool colors = mSettings.colors;
            if (colors && level == kError)
                std::cout << "\x1b[1;31m";
            else if (colors && level == kWarning)
                std::cout << "\x1b[1;33m";
            std::cout << line;
            if (colors)
                std::cout << "\x1b[0m";
            std::cout.flush();
        }
    }
    std::lock_guard<std::recursive_mutex> lock(mSinkMutex);
    if (mOutput != nullptr)
        mOutput->Write(line);
}

void CLog::WriteRaw(const std::string& text)
{
    std::lock_guard<std::mutex> lock(mOutputMutex);
    if (mSettings.fileOpen) {
        mFile << text;
        mFile.flush();
    } else {
        std::cout << text;
        std::cout.flush();
    }
}

bool CLog::ThrowIfExceptLevel(std::string_view category, std::string_view text)
{
    if (IsEnabled(category, kExcept))
        throw std::logic_error(std::string(text));
    return IsEnabled(category, kAssert);
}

int CLog::ParseLevel(std::string_view name)
{
    for (std::size_t i = 0; i < kLevelNames.size(); ++i)
        if (kLevelNames[i] == name)
            return static_cast<int>(i);
    std::cout << "Log level " << name << " not existing.\n";
    std::cout.flush();
    return kError;
}

void CLog::SetCategoryLevel(std::string_view category, int level)
{
    std::lock_guard<std::mutex> config(mConfigMutex);
    WriteRaw("[LOG] Setting category " + std::string(category) + " to level " + std::string(LevelName(level)) +
             "\n");
    std::unique_lock<std::shared_mutex> lock(mCategoriesMutex);
    const auto found = mSettings.categories.find(category);
    if (found != mSettings.categories.end())
        found->second = level;
    else
        mSettings.categories.emplace(std::string(category), level);
}

std::optional<int> CLog::GetCategoryLevel(std::string_view category) const
{
    std::shared_lock<std::shared_mutex> lock(mCategoriesMutex);
    const auto found = mSettings.categories.find(category);
    if (found == mSettings.categories.end())
        return std::nullopt;
    return found->second;
}

CLog::Settings CLog::GetSettings() const
{
    std::shared_lock<std::shared_mutex> categories(mCategoriesMutex);
    std::lock_guard<std::mutex> output(mOutputMutex);
    return mSettings;
}

void CLog::SetOutput(Output* output)
{
    std::lock_guard<std::recursive_mutex> lock(mSinkMutex);
    mOutput = output;
}

CLog::Output* CLog::GetOutput() const
{
    std::lock_guard<std::recursive_mutex> lock(mSinkMutex);
    return mOutput;
}

CLog::Output* CLog::ExchangeOutput(Output* output)
{
    std::lock_guard<std::recursive_mutex> lock(mSinkMutex);
    return std::exchange(mOutput, output);
}

bool CLog::ReplaceOutputIf(Output* expected, Output* replacement)
{
    std::lock_guard<std::recursive_mutex> lock(mSinkMutex);
    if (mOutput != expected)
        return false;
    mOutput = replacement;
    return true;
}

std::string CLog::FormatFailedCheck(std::string_view condition, std::string_view file, int line,
                                    std::string_view message)
{
    std::string text = "Condition failed  => ";
    text += condition;
    text += "\nin file : ";
    text += file;
    text += ':';
    text += std::to_string(line);
    text += '\n';
    text += message;
    return text;
}

std::string CLog::FormatFailedAssertion(std::string_view condition, std::string_view file, int line,
                                        std::string_view message)
{
    std::string text = "assert fail  => ";
    text += condition;
    text += "\nat file : ";
    text += file;
    text += ':';
    text += std::to_string(line);
    text += '\n';
    text += message;
    return text;
}

void CLog::ReportFailedCheck(std::string_view category, std::string_view condition, const char* file, int line,
                             std::string_view message)
{
    if (IsEnabled(category, kError))
        Log(category, kError, FormatFailedCheck(condition, file, line, message));
}

void CLog::ReportFailedAssertion(std::string_view category, std::string_view condition, const char* file,
                                 int line, std::string_view message)
{
    if (!mConsoleOutput.load(std::memory_order_relaxed) && !mFileOpen.load(std::memory_order_relaxed))
        return;
    const std::string text = FormatFailedAssertion(condition, file, line, message);
    Log(category, kError, text);
    ThrowIfExceptLevel(category, text);
}

void LogWarningText(const std::string& category, const std::string& text)
{
    CLog::Instance()->Log(category, CLog::kWarning, text);
}

void LogErrorText(const std::string& category, const std::string& text)
{
    CLog::Instance()->Log(category, CLog::kError, text);
}

} // namespace Quorvel
