#include "platform/vst3/Vst2Persistence.h"

#include <cstring>

namespace Quorvel::Platform {

using namespace Steinberg;

namespace {

constexpr std::int32_t Magic(const char (&text)[5])
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24)
                                     | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16)
                                     | (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8)
                                     | static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])));
}

constexpr std::int32_t kVstW = Magic("VstW");
constexpr std::int32_t kCcnK = Magic("CcnK");
constexpr std::int32_t kFxCk = Magic("FxCk");
constexpr std::int32_t kFPCh = Magic("FPCh");
constexpr std::int32_t kFxBk = Magic("FxBk");
constexpr std::int32_t kFBCh = Magic("FBCh");
constexpr std::size_t kProgramNameSize = 28;
constexpr std::size_t kBankFutureSize = 128;

// The remaining bytes of the stream, read once: every later length is checked against them.
class ByteReader
{
public:
    explicit ByteReader(std::vector<std::uint8_t> bytes)
        : mBytes(std::move(bytes))
    {
    }
    std::size_t Left() const { return mBytes.size() - mPos; }
    bool Int32(std::int32_t& out)
    {
        if (Left() < 4)
            return false;
        const std::uint8_t* p = mBytes.data() + mPos;
        out = static_cast<std::int32_t>((static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16)
                                        | (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]));
        mPos += 4;
        return true;
    }
    bool Float(float& out)
    {
        std::int32_t bits = 0;
        if (!Int32(bits))
            return false;
        std::memcpy(&out, &bits, sizeof(out));
        return true;
    }
    bool Bytes(std::size_t count, std::vector<std::uint8_t>& out)
    {
        if (Left() < count)
            return false;
        out.assign(mBytes.begin() + static_cast<std::ptrdiff_t>(mPos),
                   mBytes.begin() + static_cast<std::ptrdiff_t>(mPos + count));
        mPos += count;
        return true;
    }
    bool Skip(std::size_t count)
    {
        if (Left() < count)
            return false;
        mPos += count;
        return true;
    }
    bool Text(std::size_t size, std::string& out)
    {
        if (Left() < size)
            return false;
        const char* p = reinterpret_cast<const char*>(mBytes.data() + mPos);
        out.assign(p, strnlen(p, size));
        mPos += size;
        return true;
    }
    bool PeekInt32(std::int32_t& out) const
    {
        ByteReader copy(*this);
        return copy.Int32(out);
    }

private:
    std::vector<std::uint8_t> mBytes;
    std::size_t mPos = 0;
};

std::optional<std::vector<std::uint8_t>> ReadRest(IBStream& stream)
{
    int64 start = 0;
    int64 end = 0;
    if (stream.tell(&start) != kResultOk || stream.seek(0, IBStream::kIBSeekEnd, &end) != kResultOk
        || stream.seek(start, IBStream::kIBSeekSet, nullptr) != kResultOk || end < start)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end - start));
    int32 read = 0;
    if (!bytes.empty()
        && (stream.read(bytes.data(), static_cast<int32>(bytes.size()), &read) != kResultOk
            || read != static_cast<int32>(bytes.size())))
        return std::nullopt;
    return bytes;
}

// A length field is good when it is not negative and fits in what is left.
bool Fits(std::int32_t length, const ByteReader& in)
{
    return length >= 0 && static_cast<std::size_t>(length) <= in.Left();
}

bool ReadChunk(ByteReader& in, std::vector<std::uint8_t>& chunk)
{
    std::int32_t size = 0;
    return in.Int32(size) && Fits(size, in) && in.Bytes(static_cast<std::size_t>(size), chunk);
}

// One "CcnK" program after its "CcnK" and size; `kind` already read.
bool ReadProgramBody(ByteReader& in, std::int32_t kind, Vst2xState& state, Vst2xProgram& program)
{
    std::int32_t version = 0;
    std::int32_t numParams = 0;
    if (!in.Int32(version) || !in.Int32(state.fxUniqueID) || !in.Int32(state.fxVersion) || !in.Int32(numParams)
        || !in.Text(kProgramNameSize, program.name))
        return false;
    if (kind == kFPCh)
        return ReadChunk(in, state.chunk);
    // Four bytes a value: a count beyond what is left is refused before anything is allocated.
    if (numParams < 0 || static_cast<std::size_t>(numParams) > in.Left() / 4)
        return false;
    program.values.resize(static_cast<std::size_t>(numParams));
    for (float& value : program.values)
        if (!in.Float(value))
            return false;
    return true;
}

bool ReadCcnK(ByteReader& in, Vst2xState& state)
{
    std::int32_t magic = 0;
    std::int32_t byteSize = 0;
    std::int32_t kind = 0;
    if (!in.Int32(magic) || magic != kCcnK || !in.Int32(byteSize) || !in.Int32(kind))
        return false;
    if (kind == kFxCk || kind == kFPCh)
    {
        Vst2xProgram program;
        if (!ReadProgramBody(in, kind, state, program))
            return false;
        state.programs.push_back(std::move(program));
        return true;
    }
    if (kind != kFxBk && kind != kFBCh)
        return false;
    state.isBank = true;
    std::int32_t version = 0;
    std::int32_t numPrograms = 0;
    if (!in.Int32(version) || !in.Int32(state.fxUniqueID) || !in.Int32(state.fxVersion) || !in.Int32(numPrograms))
        return false;
    std::size_t future = kBankFutureSize;
    if (version >= 2)
    {
        if (!in.Int32(state.currentProgram))
            return false;
        future -= 4;
    }
    if (!in.Skip(future))
        return false;
    if (kind == kFBCh)
        return ReadChunk(in, state.chunk);
    // A program takes at least its 56-byte header.
    constexpr std::size_t kProgramHeader = 4 * 7 + kProgramNameSize;
    if (numPrograms < 0 || static_cast<std::size_t>(numPrograms) > in.Left() / kProgramHeader)
        return false;
    state.programs.reserve(static_cast<std::size_t>(numPrograms));
    for (std::int32_t p = 0; p < numPrograms; ++p)
    {
        std::int32_t programMagic = 0;
        std::int32_t programSize = 0;
        std::int32_t programKind = 0;
        if (!in.Int32(programMagic) || programMagic != kCcnK || !in.Int32(programSize) || !in.Int32(programKind)
            || programKind != kFxCk)
            return false;
        Vst2xState inner;
        Vst2xProgram program;
        if (!ReadProgramBody(in, programKind, inner, program))
            return false;
        state.programs.push_back(std::move(program));
    }
    return true;
}

} // namespace

std::optional<Vst2xState> TryVst2StateLoad(IBStream& stream)
{
    std::optional<std::vector<std::uint8_t>> bytes = ReadRest(stream);
    if (!bytes)
        return std::nullopt;
    ByteReader in(std::move(*bytes));
    Vst2xState state;
    std::int32_t first = 0;
    if (!in.PeekInt32(first))
        return std::nullopt;
    if (first == kVstW)
    {
        std::int32_t magic = 0;
        std::int32_t headerSize = 0;
        std::int32_t version = 0;
        std::int32_t bypass = 0;
        if (!in.Int32(magic) || !in.Int32(headerSize) || headerSize < 8 || !Fits(headerSize, in) || !in.Int32(version)
            || !in.Int32(bypass) || !in.Skip(static_cast<std::size_t>(headerSize - 8)))
            return std::nullopt;
        state.isBypassed = bypass != 0;
    }
    if (!ReadCcnK(in, state))
        return std::nullopt;
    return state;
}

} // namespace Quorvel::Platform
