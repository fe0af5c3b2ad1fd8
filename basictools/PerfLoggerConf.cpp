#include "basictools/PerfLoggerConf.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

namespace Quorvel {

namespace {

constexpr const char* kPrefix = "PerfLogger error: ";

// atoi's reading (blanks, sign, digits up to the first other character), saturated.
long long ReadInteger(const std::string& text)
{
    errno = 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

struct Bound
{
    double number = 0.0;
    std::string unit;
};

Bound SplitBound(const std::string& value)
{
    Bound bound;
    const char* begin = value.c_str();
    char* end = nullptr;
    bound.number = std::strtod(begin, &end);
    bound.unit = value.substr(static_cast<std::size_t>(end - begin));
    return bound;
}

std::string FormatDouble(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// A duration bound in nanoseconds, or nothing (after a message) when it cannot be one.
std::optional<std::int64_t> ReadDuration(const Bound& bound, std::ostream& messages)
{
    std::int64_t factor = 0;
    if (bound.unit == "ns")
        factor = 1;
    else if (bound.unit == "us")
        factor = 1000;
    else if (bound.unit == "ms")
        factor = 1'000'000;
    else if (bound.unit == "s")
        factor = 1'000'000'000;
    else {
        messages << kPrefix << "PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s."
                 << std::endl;
        return std::nullopt;
    }
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    const double count = std::trunc(bound.number);
    const double maxCount = static_cast<double>(std::numeric_limits<std::int64_t>::max() / factor);
    if (!std::isfinite(count) || std::fabs(bound.number) > kLimit || std::fabs(count) > maxCount) {
        messages << kPrefix << FormatDouble(bound.number) << bound.unit << " is too big for a measure duration."
                 << std::endl;
        return std::nullopt;
    }
    return static_cast<std::int64_t>(count) * factor;
}

} // namespace

void PerfLoggerConf::Read(const Lookup& lookup, std::ostream& messages)
{
    const auto get = [&](const char* key) { return lookup(key); };

    const auto enabled = get("PERF_LOGGER");
    mEnabled = enabled && *enabled == "1";
    const auto color = get("PERF_LOGGER_COLOR");
    mColor = !(color && *color == "0");

    const auto histo = get("PERF_HISTO");
    mHistoMeasure = histo.value_or(std::string());
    if (mHistoMeasure.empty())
        return;

    // The counts hold kMaxHistoBars bars and the drawing divides by the height: values
    // outside these ranges are clamped rather than trusted.
    const auto height = get("PERF_HISTO_HEIGHT");
    mHistoHeight = 4;
    if (height && !height->empty()) {
        const long long value = ReadInteger(*height);
        mHistoHeight = static_cast<std::int32_t>(std::clamp<long long>(value, 1, std::numeric_limits<std::int32_t>::max()));
        if (mHistoHeight != value)
            messages << kPrefix << "PERF_HISTO_HEIGHT " << *height << " out of range, using " << mHistoHeight << "."
                     << std::endl;
    }
    const auto bars = get("PERF_HISTO_NB_BARS");
    mHistoBars = 10;
    if (bars && !bars->empty()) {
        const long long value = ReadInteger(*bars);
        mHistoBars = static_cast<std::int32_t>(std::clamp<long long>(value, 1, kMaxHistoBars));
        if (mHistoBars != value)
            messages << kPrefix << "PERF_HISTO_NB_BARS " << *bars << " out of range, using " << mHistoBars << "."
                     << std::endl;
    }

    const auto charset = get("PERF_HISTO_CHARSET");
    mHistoCharSet = kFillBlock;
    if (charset && !charset->empty()) {
        if (*charset == "FillBlock")
            mHistoCharSet = kFillBlock;
        else if (*charset == "Shaded")
            mHistoCharSet = kShaded;
        else if (*charset == "Ascii")
            mHistoCharSet = kAscii;
        else
            messages << kPrefix << "unknown PERF_HISTO_CHARSET : " << *charset << std::endl;
    }

    const auto minimum = get("PERF_HISTO_MIN");
    const auto maximum = get("PERF_HISTO_MAX");
    if (!minimum || minimum->empty() || !maximum || maximum->empty()) {
        messages << kPrefix << "PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty."
                 << std::endl;
        mHistoMinRatio = 0.0f;
        mHistoMaxRatio = 1.0f;
        mHistoMinNs = 0;
        mHistoMaxNs = 1'000'000;
        return;
    }

    const Bound low = SplitBound(*minimum);
    Bound high = SplitBound(*maximum);
    if (low.unit == "%") {
        if (high.unit != "%") {
            messages << kPrefix << "PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit." << std::endl;
            high.number = 100.0;
        }
        const float lowRatio = static_cast<float>(low.number * 0.01);
        const float highRatio = static_cast<float>(high.number * 0.01);
        // A ratio that is not a number would make every bin index meaningless.
        mHistoMinRatio = std::isfinite(lowRatio) ? lowRatio : 0.0f;
        mHistoMaxRatio = std::isfinite(highRatio) ? highRatio : 1.0f;
        return;
    }
    mHistoMinNs = ReadDuration(low, messages).value_or(0);
    mHistoMaxNs = ReadDuration(high, messages).value_or(1'000'000);
}

std::map<std::string, std::string> PerfLoggerConf::ParseConfigFile(std::istream& in)
{
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // files edited on Windows
        const auto wordStart = line.find_first_not_of(" \t");
        if (wordStart == std::string::npos)
            continue;
        const auto wordEnd = std::min(line.find_first_of(" \t", wordStart), line.size());
        const std::string word = line.substr(wordStart, wordEnd - wordStart);
        if (word[0] == '#' || word[0] == '/')
            continue;
        if (word.size() < 5 || word.compare(0, 5, "PERF_") != 0)
            continue;

        std::string value;
        const auto valueStart = line.find_first_not_of(" \t", wordEnd);
        if (valueStart != std::string::npos) {
            if (line[valueStart] == '"') {
                const auto close = line.find('"', valueStart + 1);
                value = line.substr(valueStart + 1,
                                    close == std::string::npos ? std::string::npos : close - valueStart - 1);
            } else {
                const auto end = line.find_first_of(" \t#/", valueStart);
                value = line.substr(valueStart, end == std::string::npos ? std::string::npos : end - valueStart);
            }
        }
        values[word] = value;
    }
    return values;
}

PerfLoggerConf::Lookup PerfLoggerConf::EnvironmentThenFile(std::map<std::string, std::string> fileValues)
{
    return [file = std::move(fileValues)](const std::string& key) -> std::optional<std::string> {
        if (const char* value = std::getenv(key.c_str()))
            return std::string(value);
        const auto it = file.find(key);
        if (it != file.end())
            return it->second;
        return std::nullopt;
    };
}

} // namespace Quorvel
