// Configuration of the log: the "log.conf" reader, the output file and the plug-in controllers'
// attach and detach. The engine library never calls any of this, so none of it is linked there.
#include "basictools/CLog.h"

#include "basictools/PathUtils.h"
#include "basictools/Resources.h"
#include "basictools/StringUtils.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>


namespace Quorvel {

namespace {

// Longest configuration line that is read; a longer one is reported and skipped, so a file
// without line feeds cannot make the reader misread the rest.
constexpr std::size_t kMaxConfigLineLength = 255;

std::mutex gClientMutex;
int gClientCount = 0;

std::mutex gDesktopLookupMutex;
std::function<std::string()> gDesktopLookup;

std::string DefaultDesktopFolder()
{
    std::string folder;
    GetSpecialFolderPath(kDesktopFolder, folder);
    return folder;
}

std::string DesktopFolder()
{
    std::function<std::string()> lookup;
    {
        std::lock_guard<std::mutex> lock(gDesktopLookupMutex);
        lookup = gDesktopLookup;
    }
    return lookup ? lookup() : DefaultDesktopFolder();
}

// Where "log.conf" is looked for when the first plug-in controller attaches.
std::string FindLogConfigFile()
{
    std::string path;
    if (Resources::Instance()->FindFile("log.conf", path, true, false))
        return path;
    return {};
}

void Say(const std::string& text)
{
    std::cout << text << '\n';
    std::cout.flush();
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A leading decimal integer with an optional sign; text that does not start with one, or a
// number outside the 32-bit range, reads as 0.
int ReadLeadingInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

std::string PadRight(std::string_view text, std::size_t width)
{
    std::string padded(text);
    if (padded.size() < width)
        padded.append(width - padded.size(), ' ');
    return padded;
}

CLog::Settings ParseConfig(std::istream& in, bool verbose)
{
    CLog::Settings settings;
    int debugAll = 0;
    std::string raw;
    while (std::getline(in, raw)) {
        std::string line;
        line.reserve(raw.size());
        for (const char c : raw)
            if (c != '\n' && c != '\r')
                line += c;
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        if (StartsWith(line, "//") || line.front() == '#')
            continue;
        if (line.size() > kMaxConfigLineLength) {
            Say("## WARNING : this line is ignored as not well-formed " + line.substr(0, kMaxConfigLineLength));
            continue;
        }
        // Runs of blanks and tabs separate the words.
        std::vector<std::string_view> words;
        SplitStringView(line, words, "\t ", false);
        if (words.size() != 2) {
            if (!StartsWith(words.front(), "PERF_"))
                Say("## WARNING : this line is ignored as not well-formed " + line);
            continue;
        }
        const std::string_view key = words[0];
        const std::string_view value = words[1];
        const auto message = [&](const char* prefix) { Say(prefix + std::string(value)); };

        if (StartsWith(key, "PERF_")) {
            continue; // the performance logger's keys
        } else if (key == "LogRotate") {
            message("## LogRotate : ");
            settings.rotationCount = ReadLeadingInteger(value);
            if (settings.rotationCount > 0)
                settings.extendedFileName = false;
        } else if (key == "ExtendedFilename") {
            message("## ExtendedFilename : ");
            if (settings.rotationCount == 0)
                settings.extendedFileName = ReadLeadingInteger(value) > 0;
        } else if (key == "OutputFile") {
            message("## OutputFile : ");
            settings.outputFileName = std::string(value);
        } else if (key == "LogInRelease") {
            message("## LogInRelease : ");
            settings.consoleOutput = ReadLeadingInteger(value) > 0;
        } else if (key == "LogOutputColors") {
            message("## LogOutputColors : ");
            settings.colors = ReadLeadingInteger(value) > 0;
        } else if (key == "CsvFormat") {
            message("## CsvFormat : ");
            settings.csvFormat = ReadLeadingInteger(value) > 0;
        } else if (key == "DebugAllFlag") {
            message("## DebugAllFlag : ");
            debugAll = ReadLeadingInteger(value);
        } else {
            if (verbose)
                Say("## Category : " + PadRight(key, 12) + " level : " + std::string(value));
            const int threshold = debugAll > 0 ? CLog::kDebug : CLog::ParseLevel(value);
            settings.categories.try_emplace(std::string(key), threshold); // the first line wins
        }
    }
    return settings;
}

} // namespace

void CLog::SetDesktopFolderLookup(std::function<std::string()> lookup)
{
    std::lock_guard<std::mutex> lock(gDesktopLookupMutex);
    gDesktopLookup = std::move(lookup);
}

std::string CLog::RotatedFileName(const std::string& name, int rotationCount)
{
    std::size_t insertAt = name.size();
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && name.find_first_of("/\\", dot) == std::string::npos)
        insertAt = dot;
    const std::string stem = name.substr(0, insertAt);
    const std::string extension = name.substr(insertAt);
    const std::string counterPath = stem + "_N" + extension;

    long long index = 0;
    {
        std::ifstream counter(counterPath);
        long long previous = 0;
        if (counter >> previous && previous >= 0)
            index = (previous + 1) % rotationCount;
    }
    {
        std::ofstream counter(counterPath, std::ios::out | std::ios::trunc);
        counter << index; // a counter that cannot be written restarts the rotation next time
    }
    return stem + "_" + std::to_string(index) + extension;
}

std::string CLog::TimeStampSuffix(std::time_t startTime)
{
    // The C library's time text, built here with fixed English names so that the host's
    // locale cannot change file names.
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    ::localtime_r(&startTime, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", kDays[static_cast<std::size_t>(local.tm_wday % 7)],
                  kMonths[static_cast<std::size_t>(local.tm_mon % 12)], local.tm_mday, local.tm_hour, local.tm_min,
                  local.tm_sec, 1900 + local.tm_year);
    std::string stamp;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == ' ')
            stamp += '_';
        else if (*p == ':')
            stamp += '-';
        else if (*p != '\n')
            stamp += *p;
    }
    const std::size_t lastBlank = stamp.rfind('_');
    const std::string year = stamp.substr(lastBlank + 1);
    std::string rest = stamp.substr(0, stamp.size() - 5);
    rest = rest.substr(rest.find('_'));
    return "_" + year + rest;
}

std::string CLog::CompleteOutputFileName(const Settings& settings) const
{
    std::string name = settings.outputFileName;
    if (name.find_first_of("/\\") == std::string::npos)
        name = DesktopFolder() + "/" + name;
    if (settings.rotationCount > 0)
        name = RotatedFileName(name, settings.rotationCount);
    else if (settings.extendedFileName)
        name += TimeStampSuffix(StartTime());
    return name;
}

void CLog::ReadConfig(const std::string& configPath, const std::string& defaultOutputFile, bool verbose,
                      bool reportMissing)
{
    std::lock_guard<std::mutex> config(mConfigMutex);

    std::optional<Settings> fresh;
    if (configPath.empty()) {
        Say("#### Log conf file empty.");
    } else {
        if (verbose)
            Say("## Config File : " + configPath);
        std::ifstream in(configPath);
        if (!in) {
            if (reportMissing)
                Say("Conf file " + configPath + " not found.");
        } else {
            if (verbose) {
                Say("###################### ");
                Say("## Log Conf parsing ## ");
                Say("###################### ");
            }
            fresh = ParseConfig(in, verbose);
            if (verbose)
                Say("###################### ");
        }
    }

    // Without a new record the current settings stay; only the file name may change.
    Settings naming;
    if (fresh) {
        naming = *fresh;
    } else {
        std::lock_guard<std::mutex> output(mOutputMutex);
        naming = mSettings;
    }
    // A file that stays open keeps its name: a new name would not be used.
    const bool keepOpenFile = !fresh && naming.fileOpen;
    std::string fileName = naming.outputFileName;
    if (!keepOpenFile) {
        if (!defaultOutputFile.empty())
            fileName = defaultOutputFile;
        if (!fileName.empty()) {
            naming.outputFileName = fileName;
            fileName = CompleteOutputFileName(naming);
        }
        if (verbose)
            Say("## Final Output File : " + fileName);
    }

    bool fileOpen = false;
    {
        std::unique_lock<std::shared_mutex> categories(mCategoriesMutex);
        std::lock_guard<std::mutex> output(mOutputMutex);
        if (fresh) {
            if (mFile.is_open())
                mFile.close();
            mFile.clear();
            mSettings = std::move(*fresh);
            mSettings.fileOpen = false;
        }
        mSettings.outputFileName = fileName;
        if (!mSettings.fileOpen && !fileName.empty()) {
            mFile.clear();
            mFile.open(fileName, std::ios::out | std::ios::trunc);
            mSettings.fileOpen = mFile.is_open();
        }
        fileOpen = mSettings.fileOpen;
        mCsvFormat.store(mSettings.csvFormat, std::memory_order_relaxed);
        mConsoleOutput.store(mSettings.consoleOutput, std::memory_order_relaxed);
        mFileOpen.store(mSettings.fileOpen, std::memory_order_relaxed);
    }

    if (fileOpen) {
        // The host's standard output is left alone: the log writes its file itself.
        Say("#### Redirect stdout to file " + fileName);
        WriteRaw("#### Stdout redirected to file " + fileName + "\n");
    } else if (verbose) {
        Say("#### Output file not open (" + fileName + ")");
    }
}

void CLog::LoadConfigFile(const std::string& configPath, bool verbose, bool reportMissing)
{
    ReadConfig(configPath, std::string(), verbose, reportMissing);
}

void CLog::ResetToSilent()
{
    {
        std::lock_guard<std::mutex> config(mConfigMutex);
        std::unique_lock<std::shared_mutex> categories(mCategoriesMutex);
        std::lock_guard<std::mutex> output(mOutputMutex);
        mConsoleOutput.store(false, std::memory_order_relaxed);
        mFileOpen.store(false, std::memory_order_relaxed);
        mCsvFormat.store(false, std::memory_order_relaxed);
        if (mFile.is_open())
            mFile.close();
        mFile.clear();
        mSettings = Settings{};
        mStartSteadyMicroseconds.store(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count(),
            std::memory_order_relaxed);
        mStartWallTime.store(std::time(nullptr), std::memory_order_relaxed);
    }
    SetOutput(nullptr);
}

void CLog::AttachClient()
{
    AttachClient(FindLogConfigFile);
}

void CLog::AttachClient(const std::function<std::string()>& findConfigFile)
{
    std::lock_guard<std::mutex> lock(gClientMutex);
    if (gClientCount == 0) {
        const std::string path = findConfigFile ? findConfigFile() : std::string();
        if (!path.empty())
            Instance()->LoadConfigFile(path, false, true);
    }
    ++gClientCount;
}

void CLog::DetachClient()
{
    std::lock_guard<std::mutex> lock(gClientMutex);
    const int before = gClientCount;
    // An unbalanced detach must not drive the count negative and so skip the next attach.
    if (gClientCount > 0)
        --gClientCount;
    // The object stays: threads that are not clients may still be writing through it.
    if (before <= 1 && Exists())
        Instance()->ResetToSilent();
}

int CLog::ClientCount()
{
    std::lock_guard<std::mutex> lock(gClientMutex);
    return gClientCount;
}

} // namespace Quorvel
