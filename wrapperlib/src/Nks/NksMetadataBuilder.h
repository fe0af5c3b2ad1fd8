#pragma once

// Builds the NKS metadata from the controller's parameter descriptors and MIDI configuration:
// the performance page, the navigation groups and the descriptive records of bipolar
// parameters, on/off switches and waveform selectors.

#include "jucequorvellib/src/Midi/MidiAssignmentConfig.h"
#include "platform/nks/NksMetadataWriter.h"
#include "wrapperlib/src/Nks/ParamGroupTree.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

// The configuration whose controllers make the performance page.
inline constexpr const char* kNksPerformanceConfigName = "Pellix 3";
// Its controllers in page order (first MIDI channel).
inline constexpr std::array<int, 8> kNksPerformanceControllers = {74, 71, 76, 77, 93, 18, 19, 16};
inline constexpr const char* kNksPerformancePageName = "Main";

using ParamDescriptorLookup = std::function<const ParamDescriptor*(std::uint32_t id)>;

// At most eight entries: the parameter of each controller that has an assignment, named by its
// short display name (its display name when the short one is empty). A controller without
// assignment is skipped; an assignment without parameter gives id 0xFFFFFFFF.
std::vector<NksParamEntry> BuildNksPerformanceParams(const JuceQuorvelLib::MidiAssignmentConfig& config,
                                                     const ParamDescriptorLookup& lookup);

// The display value of one waveform item; none when the item makes the list no waveform
// selector ("on" or "off").
std::optional<std::string> MapNksWaveformItem(const std::string& item);

// The descriptive record of one parameter, first match wins: bipolar, on/off switch, waveform
// selector; none for any other parameter.
std::optional<nks::metadata::v1::parameter_descriptive_info::Attributes>
DescribeNksParameter(const ParamDescriptor& descriptor);

// A navigation entry's name: the part before "on/off" (any letter case), trimmed, when that is
// not empty ("Chorus On/Off" is listed as "Chorus").
std::string NksNavigationName(const std::string& name);

// The whole document; logs each performance entry and navigation entry (category "parameters").
// `parameters`: the host parameters (id, descriptor) in id order.
nks::metadata::v1::Metadata
BuildNksMetadata(const std::vector<NksParamEntry>& performance, const ParamGroupTree& tree,
                 const std::vector<std::pair<std::uint32_t, const ParamDescriptor*>>& parameters);

} // namespace Quorvel::WrapperLib
