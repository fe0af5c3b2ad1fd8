#pragma once

#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Quorvel::WrapperLib {

// One slot as the controller describes it when its host parameters are bound to an engine: its
// instrument, its index and its parameter objects (by local index; slot 0's host parameters are
// the controller's own).
struct SlotDescription
{
    std::int32_t mInstrumentId = 0;
    std::uint32_t mSlotIndex = 0;
    std::vector<BaseParameter*> mInternalParams;
    std::vector<BaseParameter*> mHostParams;
    // Set once a parameter's value differs from the value it was created with (by local index).
    std::vector<bool> mInternalChanged;
    std::vector<bool> mHostChanged;
};

// An optional call made around the value push of a binding.
struct ParameterPushHook
{
    std::function<void(void*)> mFunction;
    void* mArgument = nullptr;
    bool mIsSet = false;

    void operator()() const
    {
        if (mIsSet && mFunction)
            mFunction(mArgument);
    }
};

// One engine value read back for the host: the host parameter, the engine parameter, the last
// value read and the engine's discrete value count (0: continuous).
struct ReadBackEntry
{
    std::uint32_t mLocalId = 0;
    std::int32_t mEngineId = -1;
    ParamValue mValue;
    std::int32_t mValueCount = 0;
};

// The read-back lists of one slot: values saved with state, preset or preferences, then the
// other engine listeners, and the processor they were built for.
struct ReadBackRecord
{
    std::vector<ReadBackEntry> mSaved;
    std::vector<ReadBackEntry> mOther;
    std::int32_t mProcessorId = -1;
};

} // namespace Quorvel::WrapperLib
