#pragma once

#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace Quorvel::WrapperLib {

// One engine slot: the handler of the processor instance it holds and how that instance was
// last set up. Records move between the slot sets, the engine cache and the disposal queue;
// they are never copied, and a record moved from is an empty slot.
struct PlugInSlot
{
    std::unique_ptr<PlugInHandler> mHandler;
    std::int32_t mProcessorId = -1;
    bool mNeedsBinding = true; // the slot's host parameters are not bound to this instance yet
    float mSampleRate = 0.0f;  // rate the handler was last initialised with, 0: none
    std::optional<std::uint32_t> mFixedBlockSize;

    PlugInSlot() = default;
    PlugInSlot(PlugInSlot&& other) noexcept { *this = std::move(other); }
    PlugInSlot& operator=(PlugInSlot&& other) noexcept
    {
        if (this == &other)
            return *this;
        mHandler = std::move(other.mHandler);
        mProcessorId = other.mProcessorId;
        mNeedsBinding = other.mNeedsBinding;
        mSampleRate = other.mSampleRate;
        mFixedBlockSize = other.mFixedBlockSize;
        other.Forget();
        return *this;
    }
    PlugInSlot(const PlugInSlot&) = delete;
    PlugInSlot& operator=(const PlugInSlot&) = delete;

    // Back to the empty state, deleting the handler held: only where deleting is allowed (set-up
    // threads, the disposal thread), never for an instance that may still be processing.
    void Clear()
    {
        mHandler.reset();
        Forget();
    }

    bool HasHandler() const { return mHandler != nullptr; }

private:
    void Forget()
    {
        mProcessorId = -1;
        mNeedsBinding = true;
        mSampleRate = 0.0f;
        mFixedBlockSize.reset();
    }
};

} // namespace Quorvel::WrapperLib
