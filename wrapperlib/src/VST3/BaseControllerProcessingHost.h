#pragma once

// What the processing half asks of the controller, answered from the controller's members. Only
// the controller's own sources include this.

#include "basictools/CLog.h"
#include "wrapperlib/src/HostProcessing/IProcessingController.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvel::WrapperLib {

namespace ProcessingHostDetail {

template <std::size_t N>
std::optional<int> FindKey(const std::array<const char*, N>& names, std::string_view name)
{
    for (std::size_t k = 0; k < N; ++k)
        if (names[k] != nullptr && name == names[k])
            return static_cast<int>(k);
    return std::nullopt;
}

} // namespace ProcessingHostDetail

class BaseController::ProcessingHost final : public IProcessingController
{
public:
    explicit ProcessingHost(BaseController& owner)
        : mOwner(owner)
    {
    }

    IEngineController& GetEngineController() override { return mOwner; }
    IParametersModifier* GetParametersModifier() override { return &mOwner; }
    ITimingSink* GetTimingSink() override { return &mOwner; }
    std::string GetHostName() const override { return mOwner.mHostName; }
    std::uint32_t GetHostCategory() const override { return mOwner.mHostKind; }
    bool IsProductKindNine() const override { return mOwner.IsProductKindNine(); }
    bool IsInitialized() const override { return mOwner.mInitialized; }
    bool IsApplyingPresetData() const override { return mOwner.IsApplyingPresetData(); }
    bool IsLoadingPreset() const override { return false; }
    bool IsSlotEditorVisible(std::uint32_t slot) const override { return slot == 0 && mOwner.mGuiVisible; }
    SlotRecord& GetSlotRecord(int group, std::uint32_t slot) override
    {
        return mOwner.mSlots[group == 1 ? 1 : 0][slot < kSlotCount ? slot : 0];
    }
    std::optional<std::uint32_t> FindReservedParamId(std::string_view name, std::uint32_t slot) const override
    {
        if (const auto key = ProcessingHostDetail::FindKey(kReservedParamNames, name))
            if (const auto id = mOwner.GetReservedParamId(*key, slot))
                return id;
        if (const auto key = ProcessingHostDetail::FindKey(kReservedVstParamNames, name))
            return mOwner.GetReservedVstParamId(*key, slot);
        return std::nullopt;
    }
    std::optional<std::uint32_t> FindReservedInternalParamId(std::string_view name, std::uint32_t slot) const override
    {
        if (const auto key = ProcessingHostDetail::FindKey(kReservedInternalParamNames, name))
            return mOwner.GetReservedInternalParamId(*key, slot);
        return std::nullopt;
    }
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override
    {
        mOwner.SetParamValue(source, id, value);
    }
    const ParamValue* GetParamRawValue(std::uint32_t id) const override { return mOwner.GetParamRawValue(id); }
    void PostSampleRateNotice(bool unsupported, float, float) override
    {
        if (unsupported)
        {
            ParamValue none;
            mOwner.mMessageListener->Post(BaseControllerMessageListener::eNotifySamplerateUnsupported, 0, 0, none);
        }
    }
    void NotifyHost(std::int32_t kind, std::int32_t value) override
    {
        if (mOwner.GetHostListener() != nullptr)
            mOwner.NotifyOrStore(kind, &value, sizeof(value));
    }
    void NotifyHostTiming(const std::string& label, const std::string& unit, float value) override
    {
        CLog::Instance()->Log("timing", CLog::kInfo, label, " : ", static_cast<long long>(value), " ", unit);
    }
    void ApplyVoiceConfig(std::uint32_t, int) override {}
    std::optional<EngineCacheSettings> GetEngineCacheSettings() const override { return std::nullopt; }
    void SetSwapReleaseTimerRunning(bool running) override
    {
        auto* listener = mOwner.mMessageListener.get();
        if (listener == nullptr)
            return;
        if (running)
            listener->startTimer(BaseControllerMessageListener::kEngineSwapTimer,
                                 BaseControllerMessageListener::kEngineSwapIntervalMs);
        else
            listener->stopTimer(BaseControllerMessageListener::kEngineSwapTimer);
    }

private:
    BaseController& mOwner;
};

} // namespace Quorvel::WrapperLib
