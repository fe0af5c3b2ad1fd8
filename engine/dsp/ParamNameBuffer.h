#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Quorvel::dsp {

// Bounded output of GetParameterName: writes into the caller's storage, never past its capacity,
// and counts what would have been written so the caller can tell a truncated name.
struct ParamNameBuffer
{
    uint64_t mCapacity = 0;  // characters plus the terminating zero
    char* mText = nullptr;
    uint64_t mLength = 0;
    uint64_t mRequestedLength = 0;

    ParamNameBuffer() = default;
    ParamNameBuffer(char* storage, uint64_t capacity, uint64_t requestedLength = 0)
        : mCapacity(capacity), mText(storage), mRequestedLength(requestedLength)
    {
        if (mText != nullptr && mCapacity > 0)
            mText[0] = '\0';
    }

    void Append(std::string_view text)
    {
        mRequestedLength += text.size();
        if (mText == nullptr || mLength + 1 >= mCapacity)
            return;
        const uint64_t room = mCapacity - mLength - 1;
        const uint64_t n = text.size() < room ? text.size() : room;
        std::memcpy(mText + mLength, text.data(), static_cast<std::size_t>(n));
        mLength += n;
        mText[mLength] = '\0';
    }

    std::string_view View() const { return {mText, static_cast<std::size_t>(mLength)}; }
};

} // namespace Quorvel::dsp
