#pragma once

// Per-instrument migrations: after a preset is read, parameter values and keys written by older
// releases of an instrument are brought to what the current release expects. Only the two maps of
// the preset change; records and files are never touched.

#include "jucequorvellib/src/Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// The preset a migration step works on, and the key prefix of the record the call is about
// (empty for the preset itself, "_Slotk_" for part k).
struct MigrationContext
{
    PresetData& preset;
    std::string keyPrefix;
};

// Runs every rule that applies to call k: k = 0 is the preset's own record, k >= 1 part record
// k-1. Throws std::out_of_range when k exceeds the number of part records.
void ApplyInstrumentMigrations(PresetData& preset, unsigned k);

// Three-number version comparisons read the way the C library reads integers; text after a third
// dot never counts and a missing number is 0.
bool IsVersionOlderThan(std::string_view version, std::string_view bound);
bool IsVersionAtMost(std::string_view version, std::string_view bound);

// Entries of macro `macroName` mapped to list[j] (bit 31 set) are mapped to base + list[j] - list[0].
void RemapMacroMappingsByList(MigrationContext& context, const std::string& macroName,
                              const std::vector<uint32_t>& indices, uint32_t base);
// Adds deltas[i] to an entry's index whenever the running index is at least thresholds[i]
// (unsigned comparison); lists of different lengths, or empty ones, change nothing.
void ShiftMacroMappings(MigrationContext& context, const std::string& macroName,
                        const std::vector<uint32_t>& thresholds, const std::vector<int32_t>& deltas);
// Non-macro mapping entries holding an absolute index in [lo, hi] become the offset from lo with
// bit 31 set.
void RebaseMappings(MigrationContext& context, uint32_t lo, uint32_t hi);

} // namespace Quorvel::JuceQuorvelLib
