#pragma once

// A preset browser whose answers come from a user tree on disk (<tree>/<bank>/<preset>), as the
// browser's database would give them.

#include "jucequorvellib/src/Preset/IPresetBrowserController.h"

#include <filesystem>

namespace PresetTestSupport {

class TreeBrowser : public Quorvel::JuceQuorvelLib::IPresetBrowserController
{
public:
    using PresetData = Quorvel::JuceQuorvelLib::PresetData;
    using PresetDataId = Quorvel::JuceQuorvelLib::PresetDataId;

    explicit TreeBrowser(std::filesystem::path user) : mUser(std::move(user)) {}
    int CountPresetsNamed(const PresetDataId& record, bool) const override
    {
        return std::filesystem::exists(mUser / record.mPackName / record.mName) ? 1 : 0;
    }
    std::string GetPresetPathFromName(const std::string& name) const override
    {
        if (std::filesystem::is_directory(mUser))
            for (const auto& bank : std::filesystem::directory_iterator(mUser))
                if (std::filesystem::exists(bank.path() / name))
                    return (bank.path() / name).string();
        return {};
    }
    bool PackExists(const std::string& pack) const override { return std::filesystem::is_directory(mUser / pack); }
    std::string GetPresetPath(const PresetDataId& record) const override
    {
        return (mUser / record.mPackName / record.mName).string();
    }
    void UpdateSmartFilledControllers(bool) override {}
    void OnPresetSaved(const PresetData&, const std::string&) override {}
    void RefreshPresetList(bool) override {}

private:
    std::filesystem::path mUser;
};

} // namespace PresetTestSupport
