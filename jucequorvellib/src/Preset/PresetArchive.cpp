#include "jucequorvellib/src/Preset/PresetArchive.h"

#include <array>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <ostream>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

namespace {

constexpr std::string_view kSignature = "serialization::archive";

// Every class that carries class information (tracking flag and version) the first time it
// occurs in an archive. The list of integers never carries any.
enum ArchiveClass
{
    eClass_PresetData,
    eClass_PresetDataId,
    eClass_TextList,
    eClass_TextMap,
    eClass_TextMapEntry,
    eClass_RecordList,
    eClass_RecordListList,
    eClass_FloatMap,
    eClass_FloatMapEntry,
    eClass_FactoryModified,
    eClass_FileList,
    eClass_File,
    eClass_Count
};

constexpr unsigned kRecordClassVersion = 7;
constexpr unsigned kFileClassVersion = 1;

// ---------------------------------------------------------------------------------------------
// Writing

class Writer
{
public:
    Writer()
    {
        mOut.reserve(1024);
        Text(kSignature);
        Unsigned(kPresetArchiveLibraryVersion);
    }

    void Flush(std::ostream& os)
    {
        mOut += '\n';
        if (!os)
            throw PresetArchiveError("output stream error");
        os.write(mOut.data(), static_cast<std::streamsize>(mOut.size()));
        if (!os)
            throw PresetArchiveError("output stream error");
    }

    void ClassInfo(ArchiveClass c, unsigned version)
    {
        if (mWritten[c])
            return;
        mWritten[c] = true;
        Unsigned(0); // never tracked
        Unsigned(version);
    }

    void Unsigned(uint64_t value) { Number(value); }
    void Signed(int64_t value) { Number(value); }
    void Bool(bool value) { Unsigned(value ? 1 : 0); }

    void Float(float value)
    {
        // Eight significant digits in the classic locale, as the released readers expect;
        // to_chars ignores the global locale.
        std::array<char, 48> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::general, 8);
        NewToken();
        mOut.append(buffer.data(), result.ptr);
    }

    void Text(std::string_view text)
    {
        Unsigned(text.size());
        mOut += ' ';
        mOut.append(text);
    }

    void CollectionHeader(uint64_t count, unsigned itemVersion)
    {
        Unsigned(count);
        Unsigned(itemVersion);
    }

private:
    template <typename T>
    void Number(T value)
    {
        std::array<char, 24> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
        NewToken();
        mOut.append(buffer.data(), result.ptr);
    }

    void NewToken()
    {
        if (!mOut.empty())
            mOut += ' ';
    }

    std::string mOut;
    std::array<bool, eClass_Count> mWritten{};
};

void SaveTextList(Writer& w, const std::vector<std::string>& list)
{
    w.ClassInfo(eClass_TextList, 0);
    w.CollectionHeader(list.size(), 0);
    for (const auto& text : list)
        w.Text(text);
}

void SaveTextMap(Writer& w, const std::map<std::string, std::string>& map)
{
    w.ClassInfo(eClass_TextMap, 0);
    w.CollectionHeader(map.size(), 0);
    for (const auto& [key, value] : map)
    {
        w.ClassInfo(eClass_TextMapEntry, 0);
        w.Text(key);
        w.Text(value);
    }
}

void SetOrErase(std::map<std::string, std::string>& metadata, const std::string& key, bool present,
                const std::string& value)
{
    if (present)
        metadata[key] = value;
    else
        metadata.erase(key);
}

void RefreshMetadata(PresetDataId& id)
{
    auto& m = id.mMetadata;
    m.erase("Tags");
    SetOrErase(m, "PlaylistPreset", id.mPlaylistPreset > 0, std::to_string(id.mPlaylistPreset));
    SetOrErase(m, "InstrumentPart1", id.mInstrumentPart1 != 0, std::to_string(id.mInstrumentPart1));
    SetOrErase(m, "InstVersionPart1", id.mInstrumentPart1 != 0, id.mInstVersionPart1);
    SetOrErase(m, "InstrumentPart2", id.mInstrumentPart2 != 0, std::to_string(id.mInstrumentPart2));
    SetOrErase(m, "InstVersionPart2", id.mInstrumentPart2 != 0, id.mInstVersionPart2);
    SetOrErase(m, "InstrumentPart1VariationIdx", id.mInstrumentPart1VariationIdx != -1,
               std::to_string(id.mInstrumentPart1VariationIdx));
    SetOrErase(m, "InstrumentPart2VariationIdx", id.mInstrumentPart2VariationIdx != -1,
               std::to_string(id.mInstrumentPart2VariationIdx));
    SetOrErase(m, "PlexaroVersionFirst", !id.mPlexaroVersionFirst.empty(), id.mPlexaroVersionFirst);
    SetOrErase(m, "PlexaroVersionLast", !id.mPlexaroVersionLast.empty(), id.mPlexaroVersionLast);
    SetOrErase(m, "OriginalPackName", !id.mOriginalPackName.empty(), id.mOriginalPackName);
    SetOrErase(m, "OriginalPresetName", !id.mOriginalPresetName.empty(), id.mOriginalPresetName);
    SetOrErase(m, "OriginalFactory", id.mIsOriginalFactory, "1");
    SetOrErase(m, "Artist", !id.mArtist.empty(), id.mArtist);
    SetOrErase(m, "Subtype", !id.mSubtype.empty(), id.mSubtype);
    SetOrErase(m, "Type", !id.mType.empty(), id.mType);
    if (id.mCharacteristics.empty())
        m.erase("Characteristics");
    else
        m["Characteristics"] = FormatCharacteristics(id.mCharacteristics);
    SetOrErase(m, "HardwareVersion", id.mHardwareVersion != -1, std::to_string(id.mHardwareVersion));
    SetOrErase(m, "IsInitPreset", id.mIsInitPreset != -1, std::to_string(id.mIsInitPreset));
}

void SaveRecord(Writer& w, PresetDataId& id)
{
    w.ClassInfo(eClass_PresetDataId, kRecordClassVersion);
    w.Text(id.mName);
    w.Text(id.mPackName);
    w.Signed(static_cast<int32_t>(id.mInstrumentId));
    w.Text(id.mSoundDesigner);
    w.Text(id.mLegacyType);
    SaveTextList(w, id.mLegacyCharacteristics);
    w.Bool(id.mIsFactory);
    w.Bool(id.mIsFavorite);
    w.Text(id.mComment);
    w.Unsigned(id.mReservedNumber);
    w.Text(id.mVersion);
    w.Unsigned(id.mFlagA);
    w.Unsigned(id.mFlagB);
    w.Unsigned(id.mFlagC);
    w.Signed(id.mMode);
    w.Signed(id.mVariationIdx);
    w.CollectionHeader(id.mProductIds.size(), 0);
    for (int32_t productId : id.mProductIds)
        w.Signed(productId);
    w.Text(id.mReservedText);
    RefreshMetadata(id);
    SaveTextMap(w, id.mMetadata);
}

void SaveRecordList(Writer& w, std::vector<PresetDataId>& list)
{
    w.ClassInfo(eClass_RecordList, 0);
    w.CollectionHeader(list.size(), kRecordClassVersion);
    for (auto& id : list)
        SaveRecord(w, id);
}

// ---------------------------------------------------------------------------------------------
// Reading. Every count and length comes from an untrusted file: nothing is reserved from them,
// texts are read in bounded chunks, so memory only grows with bytes actually present.

class Reader
{
public:
    explicit Reader(std::istream& is)
        : mBuffer(is.rdbuf())
    {
        if (!is || mBuffer == nullptr)
            throw PresetArchiveError("input stream error: stream not readable");
        const std::string signature = Text();
        if (signature != kSignature)
            throw PresetArchiveError("invalid signature");
        mLibraryVersion = static_cast<unsigned>(UnsignedUpTo(std::numeric_limits<uint16_t>::max()));
        // Versions 3 and below wrote collections without an item version.
        if (mLibraryVersion < 4 || mLibraryVersion > kNewestReadableLibraryVersion)
            throw PresetArchiveError("unsupported version " + std::to_string(mLibraryVersion));
    }

    unsigned ClassInfo(ArchiveClass c)
    {
        if (!mRead[c])
        {
            mRead[c] = true;
            if (UnsignedUpTo(1) != 0)
                throw PresetArchiveError("input stream error: tracked objects are not supported");
            mVersions[c] = static_cast<unsigned>(UnsignedUpTo(std::numeric_limits<uint32_t>::max()));
        }
        return mVersions[c];
    }

    uint64_t CollectionCount()
    {
        const uint64_t count = UnsignedUpTo(std::numeric_limits<uint64_t>::max());
        if (mLibraryVersion > 3)
            UnsignedUpTo(std::numeric_limits<uint32_t>::max()); // item version: not needed here
        return count;
    }

    uint64_t UnsignedUpTo(uint64_t maximum)
    {
        const std::string_view token = Token();
        uint64_t value = 0;
        const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
        if (result.ec != std::errc() || result.ptr != token.data() + token.size() || value > maximum)
            throw PresetArchiveError("input stream error: bad number '" + std::string(token) + "'");
        return value;
    }

    int64_t SignedIn(int64_t minimum, int64_t maximum)
    {
        const std::string_view token = Token();
        int64_t value = 0;
        const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
        if (result.ec != std::errc() || result.ptr != token.data() + token.size() || value < minimum || value > maximum)
            throw PresetArchiveError("input stream error: bad number '" + std::string(token) + "'");
        return value;
    }

    int32_t Int32() { return static_cast<int32_t>(SignedIn(INT32_MIN, INT32_MAX)); }
    uint8_t Byte() { return static_cast<uint8_t>(UnsignedUpTo(255)); }
    bool Bool() { return UnsignedUpTo(1) != 0; }

    float Float()
    {
        const std::string_view token = Token();
        const char* end = token.data() + token.size();
        float value = 0.0f;
        auto result = std::from_chars(token.data(), end, value);
        if (result.ec == std::errc::result_out_of_range)
        {
            // Values below the float range read as denormals or zero, as a stream would.
            double wide = 0.0;
            result = std::from_chars(token.data(), end, wide);
            if (result.ec == std::errc() && std::fabs(wide) < static_cast<double>(std::numeric_limits<float>::min()))
                value = static_cast<float>(wide);
            else
                result.ec = std::errc::result_out_of_range;
        }
        if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
            throw PresetArchiveError("input stream error: bad float '" + std::string(token) + "'");
        return value;
    }

    std::string Text()
    {
        const uint64_t size = UnsignedUpTo(std::numeric_limits<uint64_t>::max());
        std::string text;
        if (size == 0)
            return text;
        // The one separator after the length belongs to the text's framing, whatever it is.
        if (mBuffer->sbumpc() == std::char_traits<char>::eof())
            throw PresetArchiveError("input stream error: truncated text");
        constexpr uint64_t kChunk = 64 * 1024;
        uint64_t remaining = size;
        while (remaining > 0)
        {
            const size_t chunk = static_cast<size_t>(std::min(remaining, kChunk));
            const size_t old = text.size();
            text.resize(old + chunk);
            if (mBuffer->sgetn(text.data() + old, static_cast<std::streamsize>(chunk)) != static_cast<std::streamsize>(chunk))
                throw PresetArchiveError("input stream error: truncated text");
            remaining -= chunk;
        }
        return text;
    }

    unsigned LibraryVersion() const { return mLibraryVersion; }

private:
    static bool IsSpace(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

    std::string_view Token()
    {
        using Traits = std::char_traits<char>;
        int c = mBuffer->sgetc();
        while (c != Traits::eof() && IsSpace(c))
            c = mBuffer->snextc();
        size_t length = 0;
        while (c != Traits::eof() && !IsSpace(c))
        {
            if (length == mToken.size())
                throw PresetArchiveError("input stream error: token too long");
            mToken[length++] = static_cast<char>(c);
            c = mBuffer->snextc();
        }
        if (length == 0)
            throw PresetArchiveError("input stream error: unexpected end of archive");
        return {mToken.data(), length};
    }

    std::streambuf* mBuffer;
    unsigned mLibraryVersion = 0;
    std::array<char, 64> mToken{};
    std::array<bool, eClass_Count> mRead{};
    std::array<unsigned, eClass_Count> mVersions{};
};

void LoadTextList(Reader& r, std::vector<std::string>& list)
{
    r.ClassInfo(eClass_TextList);
    list.clear();
    for (uint64_t i = 0, n = r.CollectionCount(); i < n; ++i)
        list.push_back(r.Text());
}

void LoadTextMap(Reader& r, std::map<std::string, std::string>& map)
{
    r.ClassInfo(eClass_TextMap);
    map.clear();
    for (uint64_t i = 0, n = r.CollectionCount(); i < n; ++i)
    {
        r.ClassInfo(eClass_TextMapEntry);
        std::string key = r.Text();
        map.insert_or_assign(std::move(key), r.Text());
    }
}

int32_t MetadataInt(const std::map<std::string, std::string>& m, const char* key, int32_t absent)
{
    const auto it = m.find(key);
    return it == m.end() ? absent : std::stoi(it->second);
}

// Instrument ids are written unsigned; read them back over the whole unsigned range too.
uint32_t MetadataId(const std::map<std::string, std::string>& m, const char* key)
{
    const auto it = m.find(key);
    if (it == m.end())
        return 0;
    const long long value = std::stoll(it->second);
    if (value < INT32_MIN || value > static_cast<long long>(UINT32_MAX))
        throw std::out_of_range("stoi");
    return static_cast<uint32_t>(value);
}

std::string MetadataText(const std::map<std::string, std::string>& m, const char* key)
{
    const auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
}

void ApplyMetadata(PresetDataId& id)
{
    const auto& m = id.mMetadata;
    id.mPlaylistPreset = MetadataInt(m, "PlaylistPreset", 0);
    id.mInstrumentPart1 = MetadataId(m, "InstrumentPart1");
    id.mInstVersionPart1 = MetadataText(m, "InstVersionPart1");
    id.mInstrumentPart2 = MetadataId(m, "InstrumentPart2");
    id.mInstVersionPart2 = MetadataText(m, "InstVersionPart2");
    id.mInstrumentPart1VariationIdx = MetadataInt(m, "InstrumentPart1VariationIdx", -1);
    id.mInstrumentPart2VariationIdx = MetadataInt(m, "InstrumentPart2VariationIdx", -1);
    id.mPlexaroVersionFirst = MetadataText(m, "PlexaroVersionFirst");
    id.mPlexaroVersionLast = MetadataText(m, "PlexaroVersionLast");
    id.mOriginalPackName = MetadataText(m, "OriginalPackName");
    id.mOriginalPresetName = MetadataText(m, "OriginalPresetName");
    id.mIsOriginalFactory = MetadataInt(m, "OriginalFactory", 0) > 0;
    id.mArtist = MetadataText(m, "Artist");
    id.mSubtype = MetadataText(m, "Subtype");
    id.mType = MetadataText(m, "Type");
    const auto characteristics = m.find("Characteristics");
    if (characteristics == m.end())
        id.mCharacteristics.clear();
    else
        ParseCharacteristics(characteristics->second, id.mCharacteristics);
    id.mHardwareVersion = MetadataInt(m, "HardwareVersion", -1);
    id.mIsInitPreset = MetadataInt(m, "IsInitPreset", -1);
}

void LoadRecord(Reader& r, PresetDataId& id)
{
    const unsigned version = r.ClassInfo(eClass_PresetDataId);
    if (version > kNewestReadablePresetDataVersion)
        throw std::runtime_error("PresetDataId version " + std::to_string(version) + " is too high. Can't read preset.");

    id.mName = r.Text();
    if (version == 0)
    {
        id.mSoundDesigner = r.Text();
        id.mLegacyType = r.Text();
        id.mIsFactory = r.Bool();
        id.mPackName = id.mIsFactory ? "Factory" : "User";
        return;
    }
    id.mPackName = r.Text();
    id.mInstrumentId = static_cast<uint32_t>(r.SignedIn(INT32_MIN, UINT32_MAX));
    id.mSoundDesigner = r.Text();
    id.mLegacyType = r.Text();
    LoadTextList(r, id.mLegacyCharacteristics);
    id.mIsFactory = r.Bool();
    id.mIsFavorite = r.Bool();
    id.mComment = r.Text();
    id.mReservedNumber = r.UnsignedUpTo(std::numeric_limits<uint64_t>::max());
    id.mVersion = r.Text();
    if (version < 2)
        return;
    id.mFlagA = r.Byte();
    id.mFlagB = r.Byte();
    id.mFlagC = r.Byte();
    id.mMode = r.Int32();
    if (version < 4)
        return;
    id.mVariationIdx = r.Int32();
    if (version < 5)
        return;
    id.mProductIds.clear();
    for (uint64_t i = 0, n = r.CollectionCount(); i < n; ++i)
        id.mProductIds.push_back(r.Int32());
    id.mReservedText = r.Text();
    if (version == 5)
        return;
    if (version == 6)
    {
        const uint64_t sampleDuration = r.UnsignedUpTo(std::numeric_limits<uint64_t>::max());
        if (sampleDuration != 0)
            id.mMetadata.try_emplace("SampleDuration", std::to_string(sampleDuration));
        return;
    }
    LoadTextMap(r, id.mMetadata);
    ApplyMetadata(id);
    if (version >= 8)
    {
        std::vector<std::string> formerTags;
        LoadTextList(r, formerTags);
    }
    if (version == 9)
        id.mPlaylistPreset = r.Int32();
}

void LoadRecordList(Reader& r, std::vector<PresetDataId>& list)
{
    r.ClassInfo(eClass_RecordList);
    list.clear();
    for (uint64_t i = 0, n = r.CollectionCount(); i < n; ++i)
        LoadRecord(r, list.emplace_back());
}

// Version-0 presets stored every value as text: numbers move to the float map the way the C
// conversion reads them (leading blanks skipped, longest numeric prefix, "0.5dB" is 0.5), but in
// the classic locale whatever the host set.
bool ParseLegacyFloat(const std::string& text, float& value)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-')
        ++begin;
    const auto result = std::from_chars(begin, end, value);
    // Non-finite texts stay data: a NaN parameter would poison every later use of the value.
    return result.ec == std::errc() && std::isfinite(value);
}

void MoveLegacyNumbers(PresetData& preset)
{
    for (auto it = preset.mData.begin(); it != preset.mData.end();)
    {
        float value = 0.0f;
        if (ParseLegacyFloat(it->second, value))
        {
            preset.mParameters[it->first] = value;
            it = preset.mData.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

// Reads the head shared by full reads and the parse helper: version check, the legacy block of
// version 0 and the main record. Returns the class version.
unsigned LoadPresetHead(Reader& r, PresetData& preset)
{
    const unsigned version = r.ClassInfo(eClass_PresetData);
    if (version > kNewestReadablePresetDataVersion)
        throw std::runtime_error("PresetData version " + std::to_string(version) + " is too high. Can't read preset.");
    if (version != 0)
    {
        LoadRecord(r, preset.mId);
        return version;
    }
    const uint8_t l1 = r.Byte();
    const uint8_t l2 = r.Byte();
    const uint8_t l3 = r.Byte();
    const int32_t l4 = r.Int32();
    r.Bool(); // L5: meaning lost, dropped
    LoadRecord(r, preset.mId);
    preset.mId.mFlagB = l1;
    preset.mId.mFlagA = l2;
    preset.mId.mFlagC = l3;
    preset.mId.mMode = l4 <= 1 ? l4 : 1;
    return version;
}

} // namespace

std::string FormatCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics)
{
    std::string text;
    for (const auto& [kind, names] : characteristics)
    {
        text += kind;
        text += ',';
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (i != 0)
                text += '|';
            text += names[i];
        }
        text += ';';
    }
    return text;
}

namespace {

std::vector<std::string_view> SplitDroppingEmpty(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

void ParseCharacteristics(const std::string& text, std::map<std::string, std::vector<std::string>>& characteristics)
{
    for (std::string_view piece : SplitDroppingEmpty(text, ';'))
    {
        const auto elements = SplitDroppingEmpty(piece, ',');
        if (elements.empty())
            continue;
        std::vector<std::string> names;
        if (elements.size() > 1)
        {
            for (std::string_view name : SplitDroppingEmpty(elements[1], '|'))
                names.emplace_back(name);
        }
        characteristics[std::string(elements[0])] = std::move(names);
    }
}

void SavePresetArchive(std::ostream& os, PresetData& preset)
{
    Writer w;
    w.ClassInfo(eClass_PresetData, kPresetDataClassVersion);
    SaveRecord(w, preset.mId);
    SaveRecordList(w, preset.mSlotIds);
    w.ClassInfo(eClass_RecordListList, 0);
    w.CollectionHeader(preset.mNestedSlotIds.size(), 0);
    for (auto& list : preset.mNestedSlotIds)
        SaveRecordList(w, list);

    w.ClassInfo(eClass_FloatMap, 0);
    w.CollectionHeader(preset.mParameters.size(), 0);
    for (auto& [name, value] : preset.mParameters)
    {
        if (!std::isfinite(value))
            value = 0.0f; // a non-finite value could not be read back
        w.ClassInfo(eClass_FloatMapEntry, 0);
        w.Text(name);
        w.Float(value);
    }
    SaveTextMap(w, preset.mData);
    w.Flush(os);
}

void SavePresetArchive(std::ostream& os, const PresetDataFactoryModified& favorite)
{
    Writer w;
    w.ClassInfo(eClass_FactoryModified, kRecordClassVersion);
    w.Bool(favorite.mIsFavorite);
    w.Flush(os);
}

void SavePresetArchive(std::ostream& os, const std::vector<FileToImport>& files)
{
    Writer w;
    w.ClassInfo(eClass_FileList, 0);
    w.CollectionHeader(files.size(), kFileClassVersion);
    for (const auto& file : files)
    {
        w.ClassInfo(eClass_File, kFileClassVersion);
        w.Text(file.mPath.string());
        w.Text(file.mContent);
    }
    w.Flush(os);
}

void LoadPresetArchive(std::istream& is, PresetData& preset)
{
    Reader r(is);
    const unsigned version = LoadPresetHead(r, preset);
    LoadRecordList(r, preset.mSlotIds);
    if (version >= 3)
    {
        r.ClassInfo(eClass_RecordListList);
        preset.mNestedSlotIds.clear();
        for (uint64_t i = 0, n = r.CollectionCount(); i < n; ++i)
            LoadRecordList(r, preset.mNestedSlotIds.emplace_back());
    }
    r.ClassInfo(eClass_FloatMap);
    preset.mParameters.clear();
    for (uint64_t i = 0, n = r.CollectionCount(); i < n; ++i)
    {
        r.ClassInfo(eClass_FloatMapEntry);
        std::string name = r.Text();
        preset.mParameters.insert_or_assign(std::move(name), r.Float());
    }
    LoadTextMap(r, preset.mData);
    if (version == 0)
        MoveLegacyNumbers(preset);
}

void LoadPresetArchive(std::istream& is, PresetDataParseHelper& head)
{
    Reader r(is);
    LoadPresetHead(r, head);
}

void LoadPresetArchive(std::istream& is, PresetDataFactoryModified& favorite)
{
    Reader r(is);
    r.ClassInfo(eClass_FactoryModified);
    favorite.mIsFavorite = r.Bool();
}

void LoadPresetArchive(std::istream& is, std::vector<FileToImport>& files)
{
    Reader r(is);
    r.ClassInfo(eClass_FileList);
    files.clear();
    for (uint64_t i = 0, n = r.CollectionCount(); i < n; ++i)
    {
        r.ClassInfo(eClass_File);
        FileToImport& file = files.emplace_back();
        file.mPath = r.Text();
        file.mContent = r.Text();
    }
}

} // namespace Quorvel::JuceQuorvelLib
