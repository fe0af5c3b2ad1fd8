#pragma once

#include "engine/dsp/Module.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace Quorvel::engine {

// Shows module M to its owner with n inputs and k outputs. M still computes all its outputs:
// it receives the caller's first k output buffers followed by empty (null) entries up to its
// own output count, and must write nothing to an empty entry.
template <class M, unsigned n, unsigned k>
class IOSubset : public M
{
public:
    static constexpr unsigned kMaxInnerOutputs = 8;

    template <class... Args>
    explicit IOSubset(Args&&... args) : M(std::forward<Args>(args)...)
    {
        mInnerOutputCount = std::min<uint32_t>(M::GetOutputCount(), kMaxInnerOutputs);
        this->SetChannelCounts(n, k);
    }

    bool UpdateParameters(const dsp::ModuleProcessContext& context) override
    {
        Lists lists;
        return M::UpdateParameters(Narrow(context, lists));
    }

    bool Process(const dsp::ModuleProcessContext& context) override
    {
        Lists lists;
        return M::Process(Narrow(context, lists));
    }

    // How many output entries M is handed (its own output count before narrowing).
    uint32_t GetInnerOutputCount() const { return mInnerOutputCount; }

private:
    // The narrowed channel lists live on the stack for the duration of one call.
    struct Lists
    {
        std::array<const float*, (n > 0 ? n : 1)> mInputs{};
        std::array<float*, kMaxInnerOutputs> mOutputs{};
    };

    dsp::ModuleProcessContext Narrow(const dsp::ModuleProcessContext& context, Lists& lists) const
    {
        dsp::ModuleProcessContext narrowed = context;
        const unsigned inputs = std::min<unsigned>(n, context.mInputCount);
        for (unsigned i = 0; i < inputs; ++i)
            lists.mInputs[i] = context.mInputs[i];
        const unsigned outputs = std::min<unsigned>(k, context.mOutputCount);
        for (unsigned i = 0; i < outputs; ++i)
            lists.mOutputs[i] = context.mOutputs[i];
        narrowed.mInputs = lists.mInputs.data();
        narrowed.mInputCount = inputs;
        narrowed.mOutputs = lists.mOutputs.data();
        narrowed.mOutputCount = mInnerOutputCount;
        return narrowed;
    }

    uint32_t mInnerOutputCount = 0;
};

} // namespace Quorvel::engine
