#pragma once

#include "engine/dsp/ModuleParam.h"

#include <boost/container/small_vector.hpp>

#include <cstdint>
#include <vector>

namespace Quorvel::dsp {

// A container's additional parameters: the records and, parallel to them, one list of
// forwarding targets (flat parameter indices of the same container) per record.
struct ModuleParamSet
{
    using TargetList = boost::container::small_vector<uint32_t, 4>;

    ModuleParamSet() = default;
    explicit ModuleParamSet(std::vector<ModuleParam> records)
        : mRecords(std::move(records)), mTargets(mRecords.size())
    {
    }

    void Append(ModuleParam record)
    {
        mRecords.push_back(std::move(record));
        mTargets.emplace_back();
    }
    std::size_t Size() const { return mRecords.size(); }

    std::vector<ModuleParam> mRecords;
    std::vector<TargetList> mTargets;
};

} // namespace Quorvel::dsp
