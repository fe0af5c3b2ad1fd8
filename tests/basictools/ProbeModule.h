#pragma once

#include "basictools/DynamicLibrary.h"

#include "TestFolders.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace Quorvel::test {

// The fixture module (its own copy of the base tools), copied to `destination` and loaded
// from there, so that everything it resolves derives from that place.
class ProbeModule
{
public:
    explicit ProbeModule(const std::string& destination, const std::string& loadPath = {})
    {
        std::filesystem::create_directories(std::filesystem::path(destination).parent_path());
        std::filesystem::copy_file(HARLOWE_BASICTOOLS_PROBE, destination);
        if (!mLibrary.Load(loadPath.empty() ? destination : loadPath))
            throw std::runtime_error("cannot load the probe: " + mLibrary.GetLastError());
        mQuery = mLibrary.GetFunction<const char* (*)(const char*, const char*)>("HarloweProbe");
        if (!mQuery)
            throw std::runtime_error("probe entry missing: " + mLibrary.GetLastError());
    }

    std::string Ask(const std::string& query, const std::string& argument = {}) const
    {
        return mQuery(query.c_str(), argument.c_str());
    }

    DynamicLibrary& Library() { return mLibrary; }

private:
    DynamicLibrary mLibrary;
    const char* (*mQuery)(const char*, const char*) = nullptr;
};

} // namespace Quorvel::test
