#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// The two settings an A/B comparison keeps: the current side, which follows the parameters, and
// the stored other side. Float parameters keep their normalized values, data parameters their
// bytes at their real length.
class ABStates
{
public:
    using Bytes = std::vector<std::uint8_t>;

    struct OtherSide
    {
        std::map<std::uint32_t, float> floats;
        std::map<std::uint32_t, Bytes> blocks;
    };

    void AddFloat(std::uint32_t id, float current, float other);
    void AddData(std::uint32_t id);

    // False for an id the comparison does not hold (or holds as the other kind).
    bool TrackValue(std::uint32_t id, float value);
    bool TrackData(std::uint32_t id, std::span<const std::uint8_t> bytes);

    // Exchanges the sides: writes every float of the other side that differs from the current one
    // (neither being NaN), then every data parameter's other bytes at the size `sizeOf` gives for
    // it now. The sides are exchanged before the writes report back.
    void Exchange(const std::function<void(std::uint32_t, float)>& writeValue,
                  const std::function<std::size_t(std::uint32_t)>& sizeOf,
                  const std::function<void(std::uint32_t, std::span<const std::uint8_t>)>& writeData);

    // The other side becomes a copy of the current one.
    void Duplicate();
    OtherSide SaveOther() const { return {mOtherFloats, mOtherBlocks}; }
    void RestoreOther(const OtherSide& saved);

    const std::map<std::uint32_t, float>& CurrentFloats() const { return mCurrentFloats; }
    const std::map<std::uint32_t, float>& OtherFloats() const { return mOtherFloats; }
    const std::map<std::uint32_t, Bytes>& CurrentBlocks() const { return mCurrentBlocks; }
    const std::map<std::uint32_t, Bytes>& OtherBlocks() const { return mOtherBlocks; }

private:
    std::map<std::uint32_t, float> mCurrentFloats;
    std::map<std::uint32_t, float> mOtherFloats;
    std::map<std::uint32_t, Bytes> mCurrentBlocks;
    std::map<std::uint32_t, Bytes> mOtherBlocks;
    std::vector<std::pair<std::uint32_t, float>> mWrites;
};

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
