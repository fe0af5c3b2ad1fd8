#pragma once

// The bridge between preset records and the controller's live parameters. Preset code never
// touches parameters directly: it selects which parameters take part (a filter over the
// descriptor flags) and how values are applied, then stores, converts and applies through here.
//
// `set` arguments choose the controller's parameter set: kIncomingParamSet is the one an
// asynchronous load fills; anything else is the current one.

#include "jucequorvellib/src/Preset/IPresetParamWrapper.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib {

class IPresetController;
class PresetManager;

class PresetParamWrapper : public JuceQuorvelLib::IPresetParamWrapper
{
public:
    // How stored values reach the parameters.
    enum ApplyMode : int
    {
        kApplyState = 1,  // directly, while the host restores its state
        kApplyLive = 2,   // through the controller's setter: listeners, host and engine follow
        kApplyPreset = 4, // directly, while a preset loads
    };
    // Only these descriptor flag bits take part in a filter.
    static constexpr std::uint32_t kFilterBits = 0x7FFFF;
    // The source kind of every change made here.
    static constexpr int kPresetSource = 2;

    PresetParamWrapper(PresetManager* owner, IPresetController* controller, int applyMode = kApplyPreset);

    // ---- Selection ----------------------------------------------------------------------------
    void ClearFilter() { mFilterMask = 0; }
    void SelectStateParams() { Select(0x1, kApplyState); }
    void SelectPresetParamsForLoad() { Select(0x2, kApplyPreset); }
    void SelectPresetParamsForSave() { Select(0x2, kApplyPreset); }
    void SelectPresetParamsLive() { Select(0x2, kApplyLive); }
    void SelectMidiAssignableParams() { Select(0x10000, kApplyLive); }
    // The controller's state writer sets the mask directly.
    void SetFilterMask(std::uint32_t mask) { mFilterMask = mask; }
    std::uint32_t GetFilterMask() const { return mFilterMask; }
    int GetApplyMode() const { return mApplyMode; }

    // ---- Values -------------------------------------------------------------------------------
    // Removes from the preset the values of the slot's parameters that the filter leaves out.
    void StripUnselectedParams(JuceQuorvelLib::PresetData& preset, std::uint32_t slot, int set);
    // Converts the stored value of a versioned parameter to the current description.
    void ConvertStoredValue(JuceQuorvelLib::PresetData& preset, std::uint32_t id, int set);
    // The instrument's own converter for the preset (or one of its parts).
    unsigned ConvertPresetVersion(JuceQuorvelLib::PresetData& preset, std::uint32_t slot, int set);
    void ApplyParam(const JuceQuorvelLib::PresetData& preset, std::uint32_t id, int set);
    // Stores the live value into the preset, or removes it where it must not be saved.
    void StoreParam(JuceQuorvelLib::PresetData& preset, std::uint32_t id, int set);
    std::string GetParamDisplayName(std::uint32_t id) const;
    std::string GetParamName(std::uint32_t id) const;
    int GetParamSingleId(std::uint32_t id) const;
    // Internal ids, then host-visible ids, of each slot with an instrument (0: every slot).
    std::vector<std::uint32_t> GetParamIds(std::uint32_t slotSelector, int set) const;
    // Converts the preset's values to the current descriptions, then applies the selected ones.
    bool ConvertAndApplyPreset(JuceQuorvelLib::PresetData& preset, std::uint32_t slot, int set);
    std::string GetVersionText(std::uint32_t instrumentId) const;

    // ---- The preset model's interface ---------------------------------------------------------
    void PrepareParameterRead() override { SelectPresetParamsForSave(); }
    void SetPartLoadContext() override { SelectPresetParamsLive(); }
    void ResetEditState() override { ClearFilter(); }
    void TransferSlotState(JuceQuorvelLib::PresetData& preset, unsigned slot, int flag) override
    {
        StripUnselectedParams(preset, slot, flag);
    }
    void LoadParameterFromPreset(const JuceQuorvelLib::PresetData& preset, unsigned id, int flag) override;
    void LoadSlotFromPreset(const JuceQuorvelLib::PresetData& preset, unsigned slot, int flag) override;
    void FinishParameterLoad(const JuceQuorvelLib::PresetData& preset, unsigned id, int flag) override
    {
        ApplyParam(preset, id, flag);
    }
    void SaveParameterToPreset(JuceQuorvelLib::PresetData& preset, unsigned id, int flag) override
    {
        StoreParam(preset, id, flag);
    }
    std::string GetDescriptorName(unsigned id) const override { return GetParamName(id); }
    std::string GetDescriptorDisplayName(unsigned id) const override { return GetParamDisplayName(id); }
    int GetParameterPart(unsigned id) const override { return GetParamSingleId(id); }
    std::vector<unsigned> GetSlotParameterIds(unsigned slot, int flag) const override { return GetParamIds(slot, flag); }
    bool ApplyPresetToSlot(JuceQuorvelLib::PresetData& preset, unsigned slot, int flag) override
    {
        return ConvertAndApplyPreset(preset, slot, flag);
    }
    std::string GetInstrumentVersion(unsigned instrumentId) const override { return GetVersionText(instrumentId); }

private:
    struct Described
    {
        const ParamDescriptor* mDescriptor;
        std::string mKey;
        std::uint32_t mSlot;
    };

    void Select(std::uint32_t mask, int mode)
    {
        mFilterMask = mask;
        mApplyMode = mode;
    }
    bool Passes(const ParamDescriptor& descriptor) const;
    Described Describe(std::uint32_t id, int set) const;
    std::uint32_t InstrumentOf(std::uint32_t slot, int set) const;
    void ConvertDescriptor(JuceQuorvelLib::PresetData& preset, const ParamDescriptor& descriptor,
                           const std::string& key, const std::array<int, 3>& saved) const;
    void ApplyDescribed(const JuceQuorvelLib::PresetData& preset, std::uint32_t id, const Described& described,
                        int set);
    // The incoming set while this thread applies an asynchronous load, else the current one.
    int StoreSet(int set) const;

    PresetManager* mOwner;
    IPresetController* mController;
    std::uint32_t mFilterMask = 0;
    int mApplyMode;
};

// The first three numbers of a version text ("1.0.5.6366" reads as 1.0.5; "" as 0.0.0).
std::array<int, 3> ReadSavedVersion(const std::string& text);
// The version text of a slot of the preset: its own for 0, its part's for 1 and 2 (empty, with
// an information line, for a part the preset lacks).
std::string GetSlotVersionText(const JuceQuorvelLib::PresetData& preset, std::uint32_t slot);

} // namespace Quorvel::WrapperLib
