#include "basictools/StringUtils.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <sstream>

namespace Quorvel {

bool ReplaceAllInPlace(std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return false;
    bool replaced = false;
    std::string::size_type pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
        replaced = true;
    }
    return replaced;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to, bool& replaced)
{
    replaced = ReplaceAllInPlace(text, from, to);
    return text;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to)
{
    ReplaceAllInPlace(text, from, to);
    return text;
}

namespace {

// One split algorithm for both piece types; `add` appends one piece.
template <typename Add>
std::size_t Split(std::string_view text, std::string_view separator, bool wholeSeparator, std::uint64_t maxCount,
                  Add&& add)
{
    if (maxCount == 0)
        return 0;
    std::size_t count = 0;
    if (wholeSeparator) {
        if (separator.empty()) {
            add(text);
            return 1;
        }
        std::size_t pos = text.substr(0, separator.size()) == separator ? separator.size() : 0;
        while (count < maxCount) {
            const auto next = text.find(separator, pos);
            add(text.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
            ++count;
            if (next == std::string_view::npos)
                break;
            pos = next + separator.size();
        }
        return count;
    }
    std::size_t pos = 0;
    while (count < maxCount) {
        const auto start = text.find_first_not_of(separator, pos);
        if (start == std::string_view::npos)
            break;
        const auto end = text.find_first_of(separator, start);
        add(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        ++count;
        if (end == std::string_view::npos)
            break;
        pos = end;
    }
    return count;
}

} // namespace

std::size_t SplitString(std::string_view text, std::vector<std::string>& pieces, std::string_view separator,
                        bool wholeSeparator, std::uint64_t maxCount)
{
    return Split(text, separator, wholeSeparator, maxCount,
                 [&](std::string_view piece) { pieces.emplace_back(piece); });
}

std::size_t SplitStringView(std::string_view text, std::vector<std::string_view>& pieces, std::string_view separator,
                            bool wholeSeparator, std::uint64_t maxCount)
{
    return Split(text, separator, wholeSeparator, maxCount,
                 [&](std::string_view piece) { pieces.push_back(piece); });
}

std::string Trim(std::string_view text, std::string_view characters)
{
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

bool IsNumber(const std::string& text)
{
    std::istringstream in(text);
    in >> std::noskipws;
    float value = 0.0f;
    in >> value;
    return !in.fail() && in.eof();
}

namespace {

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads the digit run that starts at `pos`; false when it does not fit in 64 bits.
bool ReadDigitRun(std::string_view text, std::size_t pos, long long& value)
{
    std::size_t end = pos;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    const std::string digits(text.substr(pos, end - pos));
    errno = 0;
    value = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno == ERANGE) {
        CLog::Instance()->Log("common", 4, "Conversion from string to Long Long Int reached out of range.");
        value = std::numeric_limits<long long>::max();
        return false;
    }
    return true;
}

} // namespace

bool NaturalLess(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return a.size() < b.size();
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < common && Lower(a[i]) == Lower(b[i]))
        ++i;
    if (i == common)
        return a.size() < b.size();

    if (IsDigit(a[i]) && IsDigit(b[i])) {
        long long na = 0;
        long long nb = 0;
        const bool aFits = ReadDigitRun(a, i, na);
        const bool bFits = ReadDigitRun(b, i, nb);
        if (!bFits)
            return aFits ? true : a[i] < b[i];
        if (na == nb)
            return a[i] < b[i];
        return na < nb;
    }
    return static_cast<signed char>(Lower(a[i])) < static_cast<signed char>(Lower(b[i]));
}

std::string SubstituteVariables(const std::string& text, const std::unordered_map<std::string, double>& values,
                                const std::vector<std::string>& excluded)
{
    std::string result = text;
    for (const auto& [name, value] : values) {
        if (std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        if (name.empty() || result.empty())
            continue;
        std::ostringstream printed;
        printed << value;
        ReplaceAllInPlace(result, name, printed.str());
    }
    return result;
}

std::string FillRandomHex(std::string pattern)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device("/dev/urandom");
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> digit(0, 15);
    for (char& c : pattern) {
        if (c == '%')
            c = kDigits[digit(generator)];
    }
    return pattern;
}

std::string HexToBytes(const std::string& text)
{
    if (text.size() % 2 != 0)
        return {};
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const char pair[3] = {text[i], text[i + 1], '\0'};
        bytes.push_back(static_cast<char>(std::strtoul(pair, nullptr, 16)));
    }
    return bytes;
}

} // namespace Quorvel
