#include "jucequorvellib/src/actions/core/ABStates.h"

#include <cmath>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

void ABStates::AddFloat(std::uint32_t id, float current, float other)
{
    mCurrentFloats[id] = current;
    mOtherFloats[id] = other;
}

void ABStates::AddData(std::uint32_t id)
{
    mCurrentBlocks[id];
    mOtherBlocks[id];
}

bool ABStates::TrackValue(std::uint32_t id, float value)
{
    const auto found = mCurrentFloats.find(id);
    if (found == mCurrentFloats.end())
        return false;
    found->second = value;
    return true;
}

bool ABStates::TrackData(std::uint32_t id, std::span<const std::uint8_t> bytes)
{
    const auto found = mCurrentBlocks.find(id);
    if (found == mCurrentBlocks.end())
        return false;
    found->second.assign(bytes.begin(), bytes.end());
    return true;
}

void ABStates::Exchange(const std::function<void(std::uint32_t, float)>& writeValue,
                        const std::function<std::size_t(std::uint32_t)>& sizeOf,
                        const std::function<void(std::uint32_t, std::span<const std::uint8_t>)>& writeData)
{
    mWrites.clear();
    for (const auto& [id, value] : mOtherFloats) {
        const float current = mCurrentFloats[id];
        if (current != value && !std::isnan(current) && !std::isnan(value))
            mWrites.emplace_back(id, value);
    }
    mCurrentFloats.swap(mOtherFloats);
    for (const auto& [id, value] : mWrites)
        writeValue(id, value);
    for (auto& [id, other] : mOtherBlocks) {
        Bytes& current = mCurrentBlocks[id];
        // The size the parameter has now: shorter data is padded with zeros, longer cut.
        const std::size_t size = sizeOf(id);
        other.resize(size, 0);
        current.resize(size, 0);
        current.swap(other);
        writeData(id, current);
    }
}

void ABStates::Duplicate()
{
    mOtherFloats = mCurrentFloats;
    for (auto& [id, other] : mOtherBlocks)
        other = mCurrentBlocks[id];
}

void ABStates::RestoreOther(const OtherSide& saved)
{
    mOtherFloats = saved.floats;
    for (const auto& [id, bytes] : saved.blocks)
        if (auto found = mOtherBlocks.find(id); found != mOtherBlocks.end())
            found->second = bytes;
}

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
