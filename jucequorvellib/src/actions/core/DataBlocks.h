#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace Quorvel::JuceQuorvelLib::ActionLogic {

// The parameter id of a block that only passes bytes over.
inline constexpr std::uint32_t kSkippedBlock = 0xFFFFFFFFu;

// One consecutive range of a data parameter's bytes and the parameter it feeds.
struct DataBlock
{
    std::uint32_t paramId = kSkippedBlock;
    std::int32_t size = 4;
    // Non-zero: a 4-byte block is written only when the target's value differs.
    std::uint8_t checkValue = 1;
};

// The parameters on the other side of the blocks, as the data dispatcher reaches them.
class IDataBlockTargets
{
public:
    virtual ~IDataBlockTargets() = default;
    virtual float GetValue(std::uint32_t id) = 0;
    virtual std::span<const std::uint8_t> GetData(std::uint32_t id) = 0;
    virtual void WriteValue(std::uint32_t id, float value, bool notify) = 0;
    virtual void WriteData(std::uint32_t id, std::span<const std::uint8_t> bytes) = 0;
};

// A byte of a 1-byte block as a normalized value (b / 255 in single precision) and back.
inline constexpr float kByteToNormalized = 0.003921569F;
std::uint8_t NormalizedToByte(float value);

// Writes each block of `source` to its target: 4 bytes as a native float, 1 byte as b / 255,
// other sizes as raw bytes. Stops at the first block that does not fit in the source and
// answers false; never reads outside `source`.
bool SplitDataBlocks(std::span<const std::uint8_t> source, std::span<const DataBlock> blocks,
                     IDataBlockTargets& targets);

// The reverse: rebuilds `out` (zero-filled first) from the targets' current values, at the same
// byte positions as the split. Answers false when the blocks need more bytes than `out` has;
// the blocks that fit are still written, and nothing is written outside `out`.
bool BuildDataFromBlocks(std::span<const DataBlock> blocks, IDataBlockTargets& targets, std::span<std::uint8_t> out);

// What the forward copy of one parameter to another reads of both.
struct ForwardCopyState
{
    bool targetDiscrete = false;
    int targetItemIndex = 0;
    int targetItemCount = 0;
    float targetValue = 0.0F;
    int sourceItemIndex = 0;
    float sourceValue = 0.0F;
    float ifDestEquals = -1.0F; // -1: no condition
    float destOffset = 0.0F;
};

// The normalized value to write to the target, or nothing when the condition fails or the
// target already holds it. A discrete index is kept within the target's items.
std::optional<float> ForwardCopyValue(const ForwardCopyState& state);

} // namespace Quorvel::JuceQuorvelLib::ActionLogic
