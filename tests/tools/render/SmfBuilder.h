#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Quorvel::test {

// Builds Standard MIDI File bytes for tests: chunks with big-endian lengths, events with
// variable-length delta times.
class SmfBuilder
{
public:
    using Bytes = std::vector<std::uint8_t>;

    static void VariableLength(Bytes& out, std::uint32_t value)
    {
        std::uint8_t groups[5];
        int count = 0;
        do
        {
            groups[count++] = value & 0x7Fu;
            value >>= 7;
        } while (value);
        while (count-- > 0)
            out.push_back(static_cast<std::uint8_t>(groups[count] | (count ? 0x80u : 0u)));
    }

    static void BigEndian(Bytes& out, std::uint32_t value, int bytes)
    {
        for (int i = bytes - 1; i >= 0; --i)
            out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }

    static Bytes Chunk(const std::string& type, const Bytes& body)
    {
        Bytes out(type.begin(), type.end());
        BigEndian(out, static_cast<std::uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }

    static Bytes Header(unsigned format, unsigned tracks, std::uint16_t division)
    {
        Bytes body;
        BigEndian(body, format, 2);
        BigEndian(body, tracks, 2);
        BigEndian(body, division, 2);
        return Chunk("MThd", body);
    }

    // A track body: each event is a delta time and its raw bytes.
    struct Event
    {
        std::uint32_t delta;
        Bytes bytes;
    };
    static Bytes Track(std::initializer_list<Event> events, bool endOfTrack = true)
    {
        Bytes body;
        for (const Event& e : events)
        {
            VariableLength(body, e.delta);
            body.insert(body.end(), e.bytes.begin(), e.bytes.end());
        }
        if (endOfTrack)
            body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        return Chunk("MTrk", body);
    }

    static Bytes Tempo(std::uint32_t microsPerQuarter)
    {
        return {0xFF, 0x51, 0x03, std::uint8_t(microsPerQuarter >> 16), std::uint8_t(microsPerQuarter >> 8),
                std::uint8_t(microsPerQuarter)};
    }

    static Bytes Join(std::initializer_list<Bytes> parts)
    {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
};

} // namespace Quorvel::test
