#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/IControlledComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterControllerGenerator.h"
#include "jucequorvellib/src/DeclarativeUI/core/MidiAssignable.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// "No parameter" throughout the GUI.
inline constexpr std::uint32_t kNoParamId = 0xFFFFFFFFu;

// One bound parameter of a widget.
struct ParameterControllerEntry
{
    // kNoParamId: unbound, and then without controller.
    std::uint32_t id = kNoParamId;
    // The entry's own text for the parameter's name; empty: the controller's.
    std::string name;
    // Set on entries that follow the current one's host changes.
    bool copy = false;
    std::unique_ptr<IParameterController> controller;
    // Whether the entry takes part in the edits of all displayed entries and in the choice of
    // the current entry.
    bool displayed = false;
    MidiAssignable midiAssignable{};
};

// What the parameter tooltips show of a widget.
struct ParamTooltipInfo
{
    int paramId = -1;
    std::string name;
    std::string text;
    std::uint32_t colour = 0;
    int second = 0;
    std::string value;
    std::string paramName;
};

// The binding attributes of a widget's description, already resolved by the builder: the id
// list to rebind to, the macro parameter, the tooltip name and colour.
struct BindingAttributes
{
    std::vector<std::uint32_t> ids;
    std::optional<std::uint32_t> macroParamId;
    std::optional<std::string> tooltipName;
    // ARGB; absent: transparent white.
    std::optional<std::uint32_t> tooltipColour;
};

// A widget's binding to its parameters: one entry per parameter id, each owning the controller
// the generator made for it, the displayed flags and the current entry, the named signals and
// slots the description may connect, and the tooltip texts. The controllers call back
// OnParamChanged when a bound parameter changes. Message thread only.
class IViewControlled : public IRegisterSignalSlotListener
{
public:
    using ParamEntry = ParameterControllerEntry;

    static constexpr std::uint32_t kDefaultTooltipColour = 0x00FFFFFFu;

    // Binds `ids` when the list is not empty (see Init), then becomes the component's
    // registration delegate.
    explicit IViewControlled(IParameterControllerGenerator* generator = nullptr,
                             const std::vector<std::uint32_t>& ids = {}, IControlledComponent* component = nullptr);
    ~IViewControlled() override;
    IViewControlled(const IViewControlled&) = delete;
    IViewControlled& operator=(const IViewControlled&) = delete;

    // IRegisterSignalSlotListener: the three value signals and the nine binding slots, made in
    // the binding's own component's registries.
    bool onSmartComponentSignalRegistered(Signals& signals, std::string_view name) override;
    bool onSmartComponentSlotRegistered(Slots& slots, std::string_view name) override;

    // The widget shows the new value of `id` (kNoParamId: of its current parameter).
    virtual void OnParamChanged(std::uint32_t id) = 0;
    // A value pushed for display only (-1 for a MIDI assignment change); nothing by default.
    virtual void OnParamValueChanged(std::uint32_t id, float value)
    {
        (void)id;
        (void)value;
    }
    // After an entry's id changed.
    virtual void OnParamIdChanged(int index, std::uint32_t id)
    {
        (void)index;
        (void)id;
    }

    // Forwards to the controller that GetParameterController(id) selects.
    virtual int GetParamPlugInsBinding(std::uint32_t id) const;
    virtual std::string GetParamName(std::uint32_t id) const;
    virtual std::string GetParamDisplayName(std::uint32_t id) const;
    virtual std::string GetParamValueText(std::uint32_t id) const;
    virtual std::string GetParamDescription(std::uint32_t id) const;
    virtual std::vector<std::string> GetParamItemList(std::uint32_t id) const;
    // The normalized value in fixed notation with six decimals.
    virtual std::string GetParamValueString(std::uint32_t id) const;
    virtual float GetParamDefaultValue(std::uint32_t id) const;
    virtual bool GetParamFlag(std::uint32_t id) const;
    virtual int GetParamItemCount(std::uint32_t id) const;
    // Of every displayed entry that has a controller, in entry order.
    virtual std::vector<std::string> GetDisplayedParamNames() const;
    virtual std::vector<std::string> GetDisplayedParamValueTexts() const;
    virtual std::vector<float> GetDisplayedParamValues() const;
    // The tooltip name when set, else the parameter's display name.
    virtual std::string GetTooltipName(std::uint32_t id) const;
    virtual std::uint32_t GetTooltipParamId() const { return kNoParamId; }
    virtual void CollectParamInfo(std::vector<ParamTooltipInfo>& list) const;
    virtual void CollectParamDescription(std::vector<ParamTooltipInfo>& list) const;

    virtual void SetDisplayedParamsValue(bool notify, float value);
    virtual void SetDisplayedParamsData(std::span<const std::uint8_t> bytes, bool notify);
    virtual void SetParamNormalizedValue(std::uint32_t id, bool notify, float value);
    virtual void SetParamData(std::uint32_t id, std::span<const std::uint8_t> bytes, bool notify);
    // The text's first bytes in a zero-filled buffer of the parameter's data size.
    virtual void SetParamDataFromString(std::uint32_t id, std::string_view text, bool notify);
    // Item `step` of the parameter's items as a normalized value, kept within [0, 1].
    virtual void SetParamStepValue(std::uint32_t id, int step, bool notify);
    // Every entry with a controller, displayed or not, back to its default.
    virtual void ResetAllParams(bool notify);

    // Appends one entry per id; throws CException without generator or ids.
    void Init(const std::vector<std::uint32_t>& ids);
    // Rebinds to the attributes' ids when `rebind` is set and they are not empty, then takes the
    // macro parameter and the tooltip settings.
    void InitFromAttributes(const BindingAttributes& attributes, bool rebind);
    // The tooltip modes of the tooltip registration: popup mode 2 keeps the popup flag.
    void SetTooltipModes(int popupMode, bool description);

    // The controller of `id` (kNoParamId: the first entry's); while the current index is valid it
    // decides instead. Throws CException when the chosen entry has no controller.
    IParameterController& GetParameterController(std::uint32_t id) const;
    IParameterController& GetParameterControllerByIndex(int index) const;
    // The entry's id; an index outside the list logs and gives kNoParamId.
    std::uint32_t GetParamIdFromIdx(int index) const;
    MidiAssignable& GetMidiAssignable(std::uint32_t id);

    void SwitchParam(int index);
    void SetParamDisplayed(int index, int on);
    void SetParamIdAt(int index, std::uint32_t id, bool notify);
    void OffsetParamIds(int delta);
    void OffsetParamIdsBy(const std::function<int(int)>& deltaOfIndex);
    void RefreshParamControllers();

    // Throws CException unless the parameter has items (and, for the count form, that many).
    void CheckDiscrete(std::uint32_t id) const;
    void CheckDiscreteCount(std::uint32_t id, int expected) const;

    std::vector<ParamEntry>& GetEntries() { return mEntries; }
    const std::vector<ParamEntry>& GetEntries() const { return mEntries; }
    // The entry the widget edits now; null when none is current.
    const ParamEntry* GetCurrentEntry() const
    {
        return mCurrentEntry >= 0 && static_cast<std::size_t>(mCurrentEntry) < mEntries.size() ? &mEntries[mCurrentEntry]
                                                                                             : nullptr;
    }
    int GetCurrentIndex() const { return mCurrentEntry; }
    void SetCurrentEntry(int index) { mCurrentEntry = index; }
    bool HasController() const { return mHasController; }
    IParameterController* GetMacroController() const { return mMacroController.get(); }
    IControlledComponent* GetComponent() const { return mComponent; }
    const std::string& GetTooltipNameSetting() const { return mTooltipName; }
    std::uint32_t GetTooltipColour() const { return mTooltipColour; }
    bool IsTooltipPopup() const { return mTooltipPopup; }
    bool IsTooltipDescription() const { return mTooltipDescription; }

    // The signals a widget emits when its displayed parameter changes; null until asked for.
    boost::signals2::signal<void(double)>* GetValueSignal() const { return mValueSignal.get(); }
    boost::signals2::signal<void(int, float)>* GetIdAndValueSignal() const { return mIdAndValueSignal.get(); }
    boost::signals2::signal<void(int)>* GetDiscreteSignal() const { return mDiscreteSignal.get(); }

protected:
    std::vector<ParamEntry> mEntries;
    int mCurrentEntry = -1;

private:
    std::string ComponentName() const;
    const ParamEntry* FindEntry(std::uint32_t id) const;
    // Drops, rebinds or creates the entry's controller for its (new) id.
    void BindController(ParamEntry& entry);
    void UpdateHasController();
    void LogMissingIndex(int index) const;
    template <class Sig, class Body>
    void RegisterBindingSlot(Slots& slots, std::string_view name, SignalType type, Body body);

    IParameterControllerGenerator* mGenerator;
    IControlledComponent* mComponent;
    std::unique_ptr<boost::signals2::signal<void(double)>> mValueSignal;
    std::unique_ptr<boost::signals2::signal<void(int, float)>> mIdAndValueSignal;
    std::unique_ptr<boost::signals2::signal<void(int)>> mDiscreteSignal;
    std::unique_ptr<IParameterController> mMacroController;
    std::string mTooltipName;
    bool mTooltipPopup = false;
    bool mTooltipDescription = true;
    bool mHasController = false;
    std::uint32_t mTooltipColour = kDefaultTooltipColour;
    // The binding's slots live in the component's registry, which may outlive the binding: they
    // reach it only through this token, which dies with it.
    std::shared_ptr<IViewControlled*> mAlive;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
