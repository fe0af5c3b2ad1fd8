#include "wrapperlib/src/Undo/PresetManagerUndoTarget.h"

#include "basictools/CLog.h"
#include "jucequorvellib/src/Preset/PresetFiles.h"
#include "jucequorvellib/src/Preset/PresetFolders.h"

#include <atomic>
#include <system_error>
#include <unistd.h>

namespace Quorvel::WrapperLib {

using JuceQuorvelLib::PresetData;

namespace {

// Unique within the process; the process id makes it unique between processes that share the
// presets folder.
std::string MakeInstanceFolderName()
{
    static std::atomic<unsigned> counter{0};
    return "instance-" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(++counter);
}

} // namespace

PresetManagerUndoTarget::PresetManagerUndoTarget(JuceQuorvelLib::IPresetManager& manager, IPresetPathLoader* loader,
                                                 std::filesystem::path tempRoot)
    : mManager(manager), mLoader(loader)
{
    if (tempRoot.empty())
        tempRoot = std::filesystem::path(JuceQuorvelLib::GetPresetsFolder()) / "tmp" / "undo";
    mFolder = tempRoot / MakeInstanceFolderName();
}

PresetManagerUndoTarget::~PresetManagerUndoTarget()
{
    RemoveTemporaryPresetFiles();
}

PresetData PresetManagerUndoTarget::CapturePresetFromParameters()
{
    PresetData preset = mManager.GetCurrentState();
    const PresetData& current = mManager.GetCurrentPreset();
    preset.mId = current.mId;
    preset.mSlotIds = current.mSlotIds;
    preset.mNestedSlotIds = current.mNestedSlotIds;
    return preset;
}

std::string PresetManagerUndoTarget::WriteTemporaryPresetFile(const PresetData& preset)
{
    std::error_code error;
    std::filesystem::create_directories(mFolder, error);
    if (error)
    {
        CLog::Instance()->Log("preset", CLog::kError, "[Undo] cannot create the temporary preset folder ",
                              mFolder.string(), ": ", error.message());
        return {};
    }
    const std::filesystem::path path = mFolder / ("undo" + std::to_string(++mFileCounter) + ".pref");
    PresetData copy = preset;
    if (!JuceQuorvelLib::WritePresetFile(path, copy))
        return {};
    return path.string();
}

void PresetManagerUndoTarget::RemoveTemporaryPresetFiles()
{
    std::error_code error;
    std::filesystem::remove_all(mFolder, error);
    if (error)
        CLog::Instance()->Log("preset", CLog::kWarning, "[Undo] cannot remove the temporary preset folder ",
                              mFolder.string(), ": ", error.message());
}

bool PresetManagerUndoTarget::LoadPresetFromPath(int first, int second, const std::string& path, int loadKind,
                                                 bool flag)
{
    if (mLoader == nullptr)
        throw std::runtime_error(kNoBrowserControllerMessage);
    return mLoader->LoadPresetFromPath(first, second, path, loadKind, flag);
}

} // namespace Quorvel::WrapperLib
