#include "platform/sfz/SfzParser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace Quorvel::sfz {

namespace fs = std::filesystem;

namespace {

struct Opcode
{
    std::string name;
    std::string value;
    const std::string* file; // owned by the parser's list of file names
    int line;
};

enum class Header
{
    None,
    Control,
    Global,
    Master,
    Group,
    Region,
    Ignored
};

std::string Location(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}

[[noreturn]] void Fail(const std::string& file, int line, const std::string& message)
{
    throw SfzError(Location(file, line) + message);
}

bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

// A relative path as written (either slash), normalised; false for absolute paths and drive
// prefixes.
bool NormaliseRelative(const std::string& relative, fs::path& normal)
{
    std::string text = relative;
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || text[0] == '/' || (text.size() > 1 && text[1] == ':'))
        return false;
    normal = fs::path(text).lexically_normal();
    return !normal.empty();
}

// A path written in an sfz file, joined under the instrument's folder. Absolute paths, drive
// prefixes and ".." components that climb out of the folder are refused.
bool ResolveInside(const fs::path& root, const std::string& relative, fs::path& result)
{
    fs::path normal;
    if (!NormaliseRelative(relative, normal) || *normal.begin() == "..")
        return false;
    result = (root / normal).lexically_normal();
    return true;
}

// A sample path: libraries keep their sfz files in one folder ("Programs") and the samples in a
// sibling ("../Samples/..."), so a sample may climb one level, to the library's own folder, but
// no further; it is only ever read as audio.
bool ResolveSample(const fs::path& root, const std::string& relative, fs::path& result)
{
    fs::path normal;
    if (!NormaliseRelative(relative, normal))
        return false;
    auto part = normal.begin();
    if (*part == "..")
        ++part;
    if (part == normal.end() || *part == ".." || *part == ".")
        return false;
    result = (root / normal).lexically_normal();
    return true;
}

// Sample names written on a system that ignores letter case ("Samples/Piano_C4.WAV" for
// "samples/piano_c4.wav"): when the path does not exist as written, each missing component
// below `base` is looked up in its folder ignoring case. Returns the path as found, or as given.
fs::path FindIgnoringCase(const fs::path& path, const fs::path& base)
{
    std::error_code error;
    if (fs::exists(path, error))
        return path;
    const fs::path relative = path.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..")
        return path;
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        return s;
    };
    constexpr int kMaxEntriesScanned = 100000; // a folder this large is not searched further
    fs::path found = base;
    for (const fs::path& component : relative)
    {
        fs::path next = found / component;
        if (!fs::exists(next, error))
        {
            const std::string wanted = lower(component.string());
            bool matched = false;
            int scanned = 0;
            for (fs::directory_iterator it(found, error), end; !error && it != end && scanned < kMaxEntriesScanned;
                 it.increment(error), ++scanned)
            {
                if (lower(it->path().filename().string()) == wanted)
                {
                    next = it->path();
                    matched = true;
                    break;
                }
            }
            if (!matched)
                return path;
        }
        found = next;
    }
    return found;
}

class Parser
{
public:
    explicit Parser(const fs::path& rootFile)
        : mRoot(rootFile.parent_path())
    {
    }

    InstrumentDescription Run(const fs::path& rootFile)
    {
        mDescription.rootFile = rootFile.string();
        ParseOneFile(rootFile, 0);
        FinishRegion();
        return std::move(mDescription);
    }

private:
    void Warn(const std::string& key, const std::string& message)
    {
        if (mWarned.insert(key).second)
            mDescription.warnings.push_back(message);
    }

    std::string ReadWhole(const fs::path& path, const std::string& fromFile, int fromLine)
    {
        std::error_code error;
        const auto size = fs::file_size(path, error);
        if (error || !fs::is_regular_file(path, error))
        {
            if (fromFile.empty())
                throw SfzError("cannot open sfz file '" + path.string() + "'");
            Fail(fromFile, fromLine, "cannot open included file '" + path.string() + "'");
        }
        if (size > SfzParser::kMaxFileBytes)
            Fail(path.string(), 1, "file is larger than " + std::to_string(SfzParser::kMaxFileBytes) + " bytes");
        std::ifstream stream(path, std::ios::binary);
        std::string text(size, '\0');
        if (!stream.read(text.data(), static_cast<std::streamsize>(size)))
            Fail(path.string(), 1, "cannot read the file");
        return text;
    }

    // Removes /* */ and // comments, keeping line breaks so that line numbers stay right.
    static std::string StripComments(const std::string& text, const std::string& file)
    {
        std::string out;
        out.reserve(text.size());
        int line = 1;
        int commentLine = 0;
        bool inBlock = false;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const char c = text[i];
            if (c == '\n')
                ++line;
            if (inBlock)
            {
                if (c == '*' && i + 1 < text.size() && text[i + 1] == '/')
                    inBlock = false, ++i;
                else if (c == '\n')
                    out += '\n';
                continue;
            }
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '/')
            {
                while (i < text.size() && text[i] != '\n')
                    ++i;
                if (i < text.size())
                    out += '\n', ++line;
                continue;
            }
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '*')
            {
                inBlock = true, commentLine = line, ++i;
                continue;
            }
            out += (c == '\r' || c == '\t' || c == '\0') ? ' ' : c;
        }
        if (inBlock)
            Fail(file, commentLine, "unterminated /* comment");
        return out;
    }

    std::string Substitute(const std::string& text, const std::string& file, int line) const
    {
        if (mDefines.empty() || text.find('$') == std::string::npos)
            return text;
        std::string out;
        for (std::size_t i = 0; i < text.size();)
        {
            if (text[i] == '$')
            {
                // Longest name first, so that $KEY does not shadow $KEYS.
                const std::pair<std::string, std::string>* best = nullptr;
                for (const auto& define : mDefines)
                    if (text.compare(i, define.first.size(), define.first) == 0 &&
                        (!best || define.first.size() > best->first.size()))
                        best = &define;
                if (best)
                {
                    out += best->second;
                    i += best->first.size();
                    if (out.size() > SfzParser::kMaxLineBytes)
                        Fail(file, line, "line too long after #define substitution");
                    continue;
                }
            }
            out += text[i++];
        }
        return out;
    }

    void ParseOneFile(const fs::path& path, int depth, const std::string& fromFile = {}, int fromLine = 0)
    {
        if (depth > SfzParser::kMaxIncludeDepth)
            Fail(fromFile, fromLine, "#include nested deeper than " + std::to_string(SfzParser::kMaxIncludeDepth) + " levels");
        if (++mIncludedFiles > SfzParser::kMaxIncludedFiles)
            Fail(fromFile, fromLine, "more than " + std::to_string(SfzParser::kMaxIncludedFiles) + " #include files");

        mFileNames.push_back(std::make_unique<std::string>(path.string()));
        const std::string& file = *mFileNames.back();
        const std::string text = StripComments(ReadWhole(path, fromFile, fromLine), file);

        int lineNumber = 0;
        std::size_t start = 0;
        while (start <= text.size())
        {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            ++lineNumber;
            if (end - start > SfzParser::kMaxLineBytes)
                Fail(file, lineNumber, "line longer than " + std::to_string(SfzParser::kMaxLineBytes) + " bytes");
            ParseLine(text.substr(start, end - start), file, lineNumber, depth);
            start = end + 1;
        }
    }

    void ParseLine(const std::string& raw, const std::string& file, int line, int depth)
    {
        std::size_t first = raw.find_first_not_of(' ');
        if (first == std::string::npos)
            return;
        if (raw[first] == '#')
        {
            ParseDirective(raw.substr(first), file, line, depth);
            return;
        }
        const std::string text = Substitute(raw, file, line);
        std::size_t i = 0;
        const std::size_t n = text.size();
        while (i < n)
        {
            while (i < n && text[i] == ' ')
                ++i;
            if (i >= n)
                break;
            if (text[i] == '<')
            {
                const std::size_t close = text.find('>', i);
                if (close == std::string::npos)
                    Fail(file, line, "header '" + text.substr(i) + "' has no closing '>'");
                OpenHeader(text.substr(i + 1, close - i - 1), file, line);
                i = close + 1;
                continue;
            }
            const std::size_t nameStart = i;
            while (i < n && IsNameChar(text[i]))
                ++i;
            if (i == nameStart || i >= n || text[i] != '=')
            {
                std::size_t stop = text.find(' ', nameStart);
                Fail(file, line, "expected opcode=value, got '" + text.substr(nameStart, stop - nameStart) + "'");
            }
            const std::string name = text.substr(nameStart, i - nameStart);
            ++i;
            // A value runs to the next "name=" or header, so sample names may hold spaces.
            std::size_t valueEnd = i;
            std::size_t j = i;
            while (j < n)
            {
                if (text[j] == '<' && j > i && text[j - 1] == ' ')
                    break;
                if (text[j] == ' ')
                {
                    std::size_t k = j;
                    while (k < n && text[k] == ' ')
                        ++k;
                    std::size_t m = k;
                    while (m < n && IsNameChar(text[m]))
                        ++m;
                    if (k >= n || text[k] == '<' || (m > k && m < n && text[m] == '='))
                        break;
                    j = k;
                    continue;
                }
                valueEnd = ++j;
            }
            AddOpcode(name, text.substr(i, valueEnd - i), file, line);
            i = j;
        }
    }

    void ParseDirective(const std::string& text, const std::string& file, int line, int depth)
    {
        if (text.rfind("#define", 0) == 0)
        {
            std::size_t i = 7;
            auto skip = [&] {
                while (i < text.size() && text[i] == ' ')
                    ++i;
            };
            skip();
            const std::size_t nameStart = i;
            if (i >= text.size() || text[i] != '$')
                Fail(file, line, "#define needs a $name");
            ++i;
            while (i < text.size() && IsNameChar(text[i]) && text[i] != '$')
                ++i;
            const std::string name = text.substr(nameStart, i - nameStart);
            if (name.size() < 2)
                Fail(file, line, "#define needs a $name");
            skip();
            std::size_t valueEnd = text.find_last_not_of(' ');
            if (i >= text.size() || valueEnd < i)
                Fail(file, line, "#define " + name + " has no value");
            const std::string value = Substitute(text.substr(i, valueEnd + 1 - i), file, line);
            auto it = std::find_if(mDefines.begin(), mDefines.end(), [&](const auto& d) { return d.first == name; });
            if (it != mDefines.end())
                it->second = value;
            else if (mDefines.size() >= SfzParser::kMaxDefines)
                Fail(file, line, "too many #define names");
            else
                mDefines.emplace_back(name, value);
            return;
        }
        if (text.rfind("#include", 0) == 0)
        {
            const std::size_t open = text.find('"');
            const std::size_t close = open == std::string::npos ? open : text.find('"', open + 1);
            if (close == std::string::npos)
                Fail(file, line, "#include needs a quoted file name");
            const std::string relative = Substitute(text.substr(open + 1, close - open - 1), file, line);
            fs::path target;
            if (!ResolveInside(mRoot, relative, target))
                Fail(file, line, "#include path leaves the instrument folder: '" + relative + "'");
            ParseOneFile(target, depth + 1, file, line);
            return;
        }
        Fail(file, line, "unknown directive '" + text.substr(0, text.find(' ')) + "'");
    }

    void OpenHeader(const std::string& name, const std::string& file, int line)
    {
        FinishRegion();
        if (name == "control")
        {
            mHeader = Header::Control;
            mDefaultPath.clear();
        }
        else if (name == "global")
        {
            mHeader = Header::Global;
            mGlobal.clear(), mMaster.clear(), mGroup.clear();
        }
        else if (name == "master")
        {
            mHeader = Header::Master;
            mMaster.clear(), mGroup.clear();
        }
        else if (name == "group")
        {
            mHeader = Header::Group;
            mGroup.clear();
        }
        else if (name == "region")
        {
            mHeader = Header::Region;
            mRegionOpen = true;
            mRegionFile = &file;
            mRegionLine = line;
            mRegion.clear();
        }
        else if (name == "curve" || name == "effect" || name == "midi" || name == "sample")
        {
            mHeader = Header::Ignored;
            Warn("<" + name + ">", Location(file, line) + "header <" + name + "> is not supported; its opcodes are ignored");
        }
        else
        {
            Fail(file, line, "unknown header <" + name + ">");
        }
    }

    void AddOpcode(const std::string& name, std::string value, const std::string& file, int line)
    {
        if (name == "sample")
        {
            // default_path applies to the sample opcodes written after it.
            value = mDefaultPath + value;
        }
        switch (mHeader)
        {
        case Header::Control:
            ApplyControl(name, value, file, line);
            return;
        case Header::Global:
            mGlobal.push_back({name, value, &file, line});
            return;
        case Header::Master:
            mMaster.push_back({name, value, &file, line});
            return;
        case Header::Group:
            mGroup.push_back({name, value, &file, line});
            return;
        case Header::Region:
            mRegion.push_back({name, value, &file, line});
            return;
        case Header::Ignored:
            return;
        case Header::None:
            Fail(file, line, "opcode '" + name + "' before any header");
        }
    }

    void ApplyControl(const std::string& name, const std::string& value, const std::string& file, int line)
    {
        if (name == "default_path")
        {
            // Joined to each sample name as text, as sfz players do: "Piano_" + "C4.wav" names
            // "Piano_C4.wav"; a folder needs its own trailing slash.
            std::string path = value;
            std::replace(path.begin(), path.end(), '\\', '/');
            mDefaultPath = path;
            return;
        }
        if (name.rfind("set_cc", 0) == 0 || name.rfind("set_hdcc", 0) == 0)
        {
            const bool hd = name[4] == 'h';
            try
            {
                const int controller = std::stoi(name.substr(hd ? 8 : 6));
                double v = std::stod(value);
                if (controller < 0 || controller >= kControllerCount)
                    throw std::out_of_range("controller");
                v = hd ? v : v / 127.0;
                mDescription.initialControllers.emplace_back(controller, static_cast<float>(std::clamp(v, 0.0, 1.0)));
            }
            catch (const std::exception&)
            {
                Fail(file, line, "malformed " + name + "=" + value);
            }
            return;
        }
        Warn(name, Location(file, line) + "unknown opcode '" + name + "' ignored");
    }

    void FinishRegion()
    {
        if (!mRegionOpen)
            return;
        mRegionOpen = false;
        if (mDescription.regions.size() >= SfzParser::kMaxRegions)
            Fail(*mRegionFile, mRegionLine, "more than " + std::to_string(SfzParser::kMaxRegions) + " regions");

        RegionDescription region;
        region.file = *mRegionFile;
        region.line = mRegionLine;
        const std::string* sampleFile = mRegionFile;
        int sampleLine = mRegionLine;
        for (const auto* list : {&mGlobal, &mMaster, &mGroup, &mRegion})
        {
            for (const Opcode& op : *list)
            {
                try
                {
                    if (!ApplyRegionOpcode(region, op.name, op.value))
                        Warn(op.name, Location(*op.file, op.line) + "unknown opcode '" + op.name + "' ignored");
                }
                catch (const std::exception& e)
                {
                    Fail(*op.file, op.line, op.name + ": " + e.what());
                }
                if (op.name == "sample")
                    sampleFile = op.file, sampleLine = op.line;
            }
        }
        if (region.sample.empty())
        {
            Warn("region without sample", Location(region.file, region.line) + "region without sample ignored");
            return;
        }
        if (region.sample[0] == '*')
        {
            ++mDescription.generatorRegions;
            Warn(region.sample, Location(*sampleFile, sampleLine) + "generated sample '" + region.sample +
                                    "' is not supported; its regions are ignored");
            return;
        }
        fs::path resolved;
        if (!ResolveSample(mRoot, region.sample, resolved))
            Fail(*sampleFile, sampleLine, "sample path leaves the instrument folder and its library: '" + region.sample + "'");
        region.samplePath = FindIgnoringCase(resolved, mRoot.parent_path()).string();
        mDescription.regions.push_back(std::move(region));
    }

    fs::path mRoot;
    InstrumentDescription mDescription;
    std::vector<std::unique_ptr<std::string>> mFileNames;
    std::set<std::string> mWarned;
    std::vector<std::pair<std::string, std::string>> mDefines;
    std::string mDefaultPath;
    Header mHeader = Header::None;
    std::vector<Opcode> mGlobal, mMaster, mGroup, mRegion;
    bool mRegionOpen = false;
    const std::string* mRegionFile = nullptr;
    int mRegionLine = 0;
    int mIncludedFiles = 0;
};

} // namespace

InstrumentDescription SfzParser::ParseFile(const std::string& path)
{
    const fs::path rootFile = fs::absolute(fs::path(path)).lexically_normal();
    Parser parser(rootFile);
    return parser.Run(rootFile);
}

} // namespace Quorvel::sfz
