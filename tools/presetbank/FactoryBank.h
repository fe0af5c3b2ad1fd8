#pragma once

// The instrument's factory bank, kept as a small JSON source (data/FactoryBank.json) and turned
// into preset files at build time, so the bank is reviewed as text and every file is written by
// the same code that writes a user's presets.

#include "jucequorvellib/src/Preset/PresetData.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Quorvel::tools {

struct FactoryBank
{
    std::string mInstrumentName; // folder under the presets root, first part of featured paths
    std::string mBankName;
    std::string mFeatured; // name of the preset a fresh instance opens
    std::vector<JuceQuorvelLib::PresetData> mPresets;
};

// Reads and checks the source: every preset named, no name twice, no name that is not a plain
// file name, every value finite and within 0..1, the featured preset one of the bank's. Each
// preset holds the shared values with its own on top. Throws CException naming the fault.
FactoryBank ParseFactoryBank(const std::string& jsonText);
FactoryBank LoadFactoryBank(const std::filesystem::path& source);

// <root>/<instrument>/Factory/<bank>/<preset>, one file each, and <root>/<instrument>/
// "presets.featured.xml" naming the featured preset. Files of the bank folder that the bank no
// longer holds are removed, so a renamed preset leaves no stale copy. False (logged) when a file
// cannot be written.
bool WriteFactoryBank(FactoryBank& bank, const std::filesystem::path& root);

// "<instrument>/Factory/<bank>/<preset>": an item path of the featured list.
std::string FeaturedItemPath(const FactoryBank& bank, const std::string& presetName);

} // namespace Quorvel::tools
