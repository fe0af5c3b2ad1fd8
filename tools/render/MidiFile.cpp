#include "tools/render/MidiFile.h"

#include "basictools/CException.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>

namespace Quorvel::tools {

namespace {

struct TickEvent
{
    std::uint64_t tick;
    unsigned order; // file order, so that simultaneous events keep their sequence
    TimedMidiEvent event;
};

class Reader
{
public:
    Reader(const std::vector<std::uint8_t>& bytes, const std::string& name) : mBytes(bytes), mName(name) {}

    [[noreturn]] void Fail(const std::string& what) const
    {
        QUORVEL_THROW(mName + ": " + what + " (byte " + std::to_string(mPosition) + ")");
    }

    bool AtEnd(std::size_t end) const { return mPosition >= end; }
    std::size_t Position() const { return mPosition; }
    void Seek(std::size_t position) { mPosition = position; }

    std::uint8_t Byte(std::size_t end)
    {
        if (mPosition >= end)
            Fail("unexpected end of data");
        return mBytes[mPosition++];
    }

    std::uint32_t BigEndian(unsigned count, std::size_t end)
    {
        std::uint32_t value = 0;
        for (unsigned i = 0; i < count; ++i)
            value = value << 8 | Byte(end);
        return value;
    }

    // Variable-length quantity: at most four bytes (28 bits).
    std::uint32_t VariableLength(std::size_t end)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const std::uint8_t b = Byte(end);
            value = value << 7 | (b & 0x7Fu);
            if (!(b & 0x80u))
                return value;
        }
        Fail("variable-length number longer than four bytes");
    }

    void Skip(std::uint32_t count, std::size_t end)
    {
        if (count > end - mPosition)
            Fail("event runs past the end of its track");
        mPosition += count;
    }

    std::string ChunkType()
    {
        std::string type;
        for (int i = 0; i < 4; ++i)
            type += char(Byte(mBytes.size()));
        return type;
    }

    std::size_t Size() const { return mBytes.size(); }
    std::uint8_t Peek() const { return mBytes[mPosition]; }

private:
    const std::vector<std::uint8_t>& mBytes;
    const std::string& mName;
    std::size_t mPosition = 0;
};

unsigned DataBytes(std::uint8_t status)
{
    const unsigned kind = status & 0xF0u;
    return kind == 0xC0u || kind == 0xD0u ? 1 : 2;
}

} // namespace

std::vector<TimedMidiEvent> ParseMidiFile(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    Reader in(bytes, name);
    if (bytes.size() < 14 || in.ChunkType() != "MThd")
        in.Fail("not a Standard MIDI File (no MThd header)");
    const std::uint32_t headerLength = in.BigEndian(4, bytes.size());
    if (headerLength < 6)
        in.Fail("header chunk too short");
    const std::size_t headerEnd = in.Position() + headerLength;
    const unsigned format = in.BigEndian(2, bytes.size());
    const unsigned trackCount = in.BigEndian(2, bytes.size());
    const std::uint16_t division = static_cast<std::uint16_t>(in.BigEndian(2, bytes.size()));
    if (format > 2)
        in.Fail("unknown format " + std::to_string(format));
    if (format == 2)
        in.Fail("format 2 (independent sequences) is not supported");
    if (headerEnd > bytes.size())
        in.Fail("header chunk runs past the end of the file");
    in.Seek(headerEnd);

    // SMPTE division: frames per second × ticks per frame, a fixed tick length.
    double smpteSecondsPerTick = 0.0;
    unsigned ticksPerQuarter = 0;
    if (division & 0x8000u)
    {
        const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
        const unsigned ticksPerFrame = division & 0xFFu;
        if (framesPerSecond <= 0 || ticksPerFrame == 0)
            in.Fail("invalid SMPTE time division");
        smpteSecondsPerTick = 1.0 / (framesPerSecond == 29 ? 29.97 : double(framesPerSecond)) / ticksPerFrame;
    }
    else
    {
        ticksPerQuarter = division;
        if (ticksPerQuarter == 0)
            in.Fail("time division of 0 ticks per quarter note");
    }

    std::vector<TickEvent> events;
    std::map<std::uint64_t, std::uint32_t> tempoChanges; // tick -> microseconds per quarter
    unsigned order = 0;
    unsigned tracksRead = 0;
    while (tracksRead < trackCount && !in.AtEnd(bytes.size()))
    {
        if (bytes.size() - in.Position() < 8)
            in.Fail("truncated chunk header");
        const std::string type = in.ChunkType();
        const std::uint32_t length = in.BigEndian(4, bytes.size());
        if (length > bytes.size() - in.Position())
            in.Fail("chunk '" + type + "' runs past the end of the file");
        const std::size_t end = in.Position() + length;
        if (type != "MTrk")
        {
            in.Seek(end); // unknown chunks are skipped, as the format asks
            continue;
        }
        ++tracksRead;
        std::uint64_t tick = 0;
        std::uint8_t runningStatus = 0;
        while (!in.AtEnd(end))
        {
            tick += in.VariableLength(end);
            std::uint8_t status = in.Peek();
            if (status & 0x80u)
                in.Byte(end);
            else if (runningStatus)
                status = runningStatus;
            else
                in.Fail("data byte without a status (running status not set)");

            if (status == 0xFF)
            {
                const std::uint8_t metaType = in.Byte(end);
                const std::uint32_t metaLength = in.VariableLength(end);
                if (metaType == 0x51 && metaLength == 3)
                {
                    const std::uint32_t tempo = in.BigEndian(3, end);
                    if (tempo > 0)
                        tempoChanges[tick] = tempo;
                }
                else if (metaType == 0x2F)
                {
                    in.Skip(metaLength, end);
                    break;
                }
                else
                {
                    in.Skip(metaLength, end);
                }
                runningStatus = 0;
            }
            else if (status == 0xF0 || status == 0xF7)
            {
                in.Skip(in.VariableLength(end), end);
                runningStatus = 0;
            }
            else if (status >= 0xF0)
            {
                in.Fail("system message in a track");
            }
            else
            {
                runningStatus = status;
                TimedMidiEvent event;
                event.status = status;
                event.data1 = in.Byte(end) & 0x7Fu;
                if (DataBytes(status) == 2)
                    event.data2 = in.Byte(end) & 0x7Fu;
                events.push_back({tick, order++, event});
            }
        }
        in.Seek(end);
    }
    if (tracksRead < trackCount)
        in.Fail("file holds " + std::to_string(tracksRead) + " of its " + std::to_string(trackCount) + " tracks");

    std::stable_sort(events.begin(), events.end(), [](const TickEvent& a, const TickEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    // Ticks to seconds through the tempo map (120 BPM until the first tempo event).
    std::vector<TimedMidiEvent> result;
    result.reserve(events.size());
    auto tempo = tempoChanges.begin();
    std::uint64_t segmentTick = 0;
    double segmentSeconds = 0.0;
    std::uint32_t microsPerQuarter = 500000;
    for (const TickEvent& e : events)
    {
        double seconds;
        if (ticksPerQuarter == 0)
        {
            seconds = double(e.tick) * smpteSecondsPerTick;
        }
        else
        {
            while (tempo != tempoChanges.end() && tempo->first <= e.tick)
            {
                segmentSeconds += double(tempo->first - segmentTick) * microsPerQuarter / 1.0e6 / ticksPerQuarter;
                segmentTick = tempo->first;
                microsPerQuarter = tempo->second;
                ++tempo;
            }
            seconds = segmentSeconds + double(e.tick - segmentTick) * microsPerQuarter / 1.0e6 / ticksPerQuarter;
        }
        TimedMidiEvent event = e.event;
        event.seconds = seconds;
        result.push_back(event);
    }
    return result;
}

std::vector<TimedMidiEvent> ReadMidiFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        QUORVEL_THROW("cannot open MIDI file '" + path + "'");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        QUORVEL_THROW("cannot read MIDI file '" + path + "'");
    return ParseMidiFile(bytes, path);
}

} // namespace Quorvel::tools
