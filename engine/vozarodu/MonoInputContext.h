#pragma once

#include "engine/dsp/ModuleProcessContext.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace Quorvel::VozarOduEngine {

// A rack slot may be fed a mono signal: its second audio input is then absent (null). The
// models behind a slot read both audio inputs, so a mono feed is shown to them as channel 0 on
// both sides. Only the input list is rebuilt; it lives on the caller's stack for one call.
template <unsigned MaxInputs>
class MonoInputContext
{
public:
    // `context` is returned unchanged when its second input is present.
    const dsp::ModuleProcessContext& Resolve(const dsp::ModuleProcessContext& context)
    {
        if (context.mInputCount < 2 || context.mInputs == nullptr || context.mInputs[0] == nullptr ||
            context.mInputs[1] != nullptr)
            return context;
        const unsigned count = std::min<unsigned>(context.mInputCount, MaxInputs);
        std::copy(context.mInputs, context.mInputs + count, mInputs.begin());
        mInputs[1] = mInputs[0];
        mContext = context;
        mContext.mInputs = mInputs.data();
        mContext.mInputCount = count;
        return mContext;
    }

private:
    std::array<const float*, MaxInputs> mInputs{};
    dsp::ModuleProcessContext mContext{};
};

} // namespace Quorvel::VozarOduEngine
