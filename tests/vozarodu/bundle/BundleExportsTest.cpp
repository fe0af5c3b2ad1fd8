#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

// The dynamic symbols a library defines, by name (nm's view of what a host can bind to).
std::set<std::string> DefinedDynamicSymbols(const std::string& path)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[1024];
    while (fgets(line, sizeof line, pipe) != nullptr)
    {
        std::istringstream in(line);
        std::string address, kind, name;
        if (in >> address >> kind >> name)
            names.insert(name);
    }
    pclose(pipe);
    return names;
}

} // namespace

TEST(BundleExports, ThePluginShowsOnlyItsEntryPointsAndTheEngineOnlyItsFactory)
{
    EXPECT_EQ(DefinedDynamicSymbols(HARLOWE_BUNDLE_BINARY_DIR "/Harlowe.so"),
              (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
    EXPECT_EQ(DefinedDynamicSymbols(HARLOWE_BUNDLE_BINARY_DIR "/libharloweProcessor.so"),
              (std::set<std::string>{"GetProcessorFactory"}));
}
