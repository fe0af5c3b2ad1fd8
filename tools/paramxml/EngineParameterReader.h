#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::tools {

// One engine parameter as the processor interface reports it, with the value the engine starts
// with (normalized).
struct EngineParameter
{
    uint32_t mId = 0;
    std::string mName;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    int32_t mDiscreteValueCount = 0; // values the engine expects; 0 when it reports none
    bool mIsData = false;
    uint64_t mDataSize = 0;
    float mInitialValue = 0.0f;
};

// What a generator needs to know of one engine library.
struct EngineDescription
{
    std::string mFactoryName;
    std::string mVendor;
    std::string mVersion;
    int32_t mInterfaceVersion = 0;
    std::vector<EngineParameter> mParameters;

    // Null when the engine has no parameter of that name.
    const EngineParameter* Find(const std::string& name) const;
};

// Opens the engine library at `libraryPath` (dlopen, by path), creates one processor through
// "GetProcessorFactory", reads every parameter record and the initial values, then terminates
// and deletes the processor, the factory and closes the library. Throws CException with the
// reason (missing file or symbol, no processor, unreadable or duplicated parameter names).
EngineDescription ReadEngineParameters(const std::string& libraryPath);

} // namespace Quorvel::tools
