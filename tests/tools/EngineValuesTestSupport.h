#pragma once

#include "support/TempFolder.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::test {

// One setting as the engine receives it: its own parameter names and values.
using EngineSettings = std::vector<std::pair<std::string, float>>;

// Plug-in parameter values (by description name) as the plug-in sends them to the engine, read
// through Harlowe's description. Each call loads the description as an instrument of its own: a
// description loads once per instrument id in a process. `strict`: a name that is no parameter or
// does not reach the engine fails the test; otherwise it is left out.
inline std::vector<EngineSettings> ToEngineSettings(const std::vector<std::map<std::string, float>>& values,
                                                    bool strict)
{
    static std::atomic<std::uint32_t> nextInstrument{7900};
    const std::uint32_t instrument = nextInstrument++;
    TempFolder folder;
    std::ifstream in(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe.xml");
    std::ostringstream description;
    description << in.rdbuf();
    WrapperLib::ProcessorDescriptors::Instance()->Clear();
    WrapperLib::ContentLoader loader(instrument, true, std::vector<std::string>{});
    EXPECT_EQ(loader.Load(folder.WriteText("Harlowe.xml", description.str()).string(), "Reaper"), 1);
    const auto& descriptors = WrapperLib::InstrumentParamDescArray::GetInstrumentDescriptors(instrument);

    std::vector<EngineSettings> settings(values.size());
    for (std::size_t k = 0; k < values.size(); ++k)
        for (const auto& [name, value] : values[k])
        {
            const auto id = descriptors.FindParamIdByName(name);
            if (strict)
                EXPECT_TRUE(id.has_value()) << name << " is not a parameter of the instrument";
            if (!id)
                continue;
            const auto& descriptor = descriptors.GetDescriptor(*id);
            float engineValue = value;
            const bool sent = descriptor.IsTransmitted() && !descriptor.mProcessorParamName.empty() &&
                              WrapperLib::PlugInHandler::ScaleParamValueToIProcessor(descriptor, 0, engineValue, value);
            if (strict)
                EXPECT_TRUE(sent) << name << " does not reach the engine";
            if (sent)
                settings[k].emplace_back(descriptor.mProcessorParamName, engineValue);
        }
    return settings;
}

} // namespace Quorvel::test
