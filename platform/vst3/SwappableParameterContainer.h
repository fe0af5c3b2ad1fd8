#pragma once

#include "public.sdk/source/vst/vstparameters.h"

#include <memory>

namespace Steinberg::Vst {

// The host-visible parameters of the instrument slot, twice: the current set the host sees and
// an alternate set that a preset loader fills on its own thread. Exchanging them is one pointer
// swap, done on the message thread when the loaded preset becomes current. Positions are checked:
// an index outside a set answers null instead of throwing.
class SwappableParameterContainer
{
public:
    SwappableParameterContainer();
    ~SwappableParameterContainer();
    SwappableParameterContainer(const SwappableParameterContainer&) = delete;
    SwappableParameterContainer& operator=(const SwappableParameterContainer&) = delete;

    ParameterContainer& GetCurrent() { return *mSets[mCurrent]; }
    const ParameterContainer& GetCurrent() const { return *mSets[mCurrent]; }
    ParameterContainer& GetAlternate() { return *mSets[1 - mCurrent]; }
    ParameterContainer& Get(bool alternate) { return alternate ? GetAlternate() : GetCurrent(); }
    const ParameterContainer& Get(bool alternate) const { return *mSets[alternate ? 1 - mCurrent : mCurrent]; }

    void Swap() noexcept { mCurrent = 1 - mCurrent; }

    // The parameter at `index` of `set`, null when there is none.
    static Parameter* GetAt(const ParameterContainer& set, int32 index);

private:
    std::unique_ptr<ParameterContainer> mSets[2];
    int mCurrent = 0;
};

} // namespace Steinberg::Vst
