#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Quorvel::WrapperLib {

class AssignmentHighlight;
class IParamMappingQueries;
struct ParamDescriptor;

// Reserved parameters a widget's controller listens to for its highlights (kinds of the
// controller's reserved tables).
namespace ReservedKind {
inline constexpr int kMapAssignModeOn = 12;
inline constexpr int kCurrentMapAssignTargetParamId = 15;
inline constexpr int kMacroAssignedParamIdChanged = 16;
inline constexpr int kParamTransferAssignModeOn = 43;
} // namespace ReservedKind
namespace ReservedInternalKind {
inline constexpr int kMidiAssign = 2;
inline constexpr int kCurrentParamIdSelectedForMidiCCAssignment = 3;
inline constexpr int kParamIdMidiAssignmentChanged = 4;
} // namespace ReservedInternalKind

// Change sources the controller relies on.
namespace ChangeSource {
inline constexpr int kUserInterface = 2;
inline constexpr int kHost = 5;
inline constexpr int kNotificationOnly = 6;
} // namespace ChangeSource

// One widget parameter of the editor: the widget's IParameterController over the controller's
// parameter manager. Every edit carries the source number the manager handed out, so the widget
// is never told of its own edits.
class DovivGuiParamController final : public GuiParamController,
                                      public JuceQuorvelLib::DeclarativeUI::IParameterController
{
public:
    using Widget = IParamManager::Widget;
    using IViewControlled = JuceQuorvelLib::DeclarativeUI::IViewControlled;

    DovivGuiParamController(IParamManager* manager, std::uint32_t paramId, Widget* widget, IViewControlled* listener,
                            const ParamDescriptor* descriptor, IParamMappingQueries* mappingManager,
                            AssignmentHighlight* highlight = nullptr);
    ~DovivGuiParamController() override;

    // Rebinding (the UI builder's UpdateParameterController).
    void Rebind(std::uint32_t newId, const ParamDescriptor* descriptor);

    // GuiParamController
    void OnParamChanged(std::uint32_t id, const ParamValue& value, int source) override;
    void OnValueChanged(const ParamValue&) override {}

    // IParameterController
    std::uint32_t GetParameterId() const override { return mControlledId; }
    float GetNormalizedValue() const override;
    std::span<const std::uint8_t> GetDataValue() const override;
    bool IsData() const override;
    std::string GetValueAsText() const override;
    bool HasDisplayName() const override;
    bool IsStepped() const override;
    int GetItemCount() const override;
    int GetItemIndex() const override;
    float GetPlainValue() const override;
    float GetDefaultValue() const override;
    std::string GetDisplayName() const override;
    std::string GetParamName() const override;
    std::string GetIdText() const override;
    std::string GetValueText() const override;
    std::string GetUnit() const override;
    std::vector<std::string> GetItems() const override;
    bool IsMidiLearnable() const override;
    bool IsMappableToMacro() const override;
    bool IsTransferable() const override;
    // From the description: its `resetable` flag, its meter and bypass host flags.
    bool IsResetable() const override;
    bool IsNotMeterValue() const override;
    bool IsBypass() const override;
    bool BeginGesture() override;
    bool EndGesture() override;
    bool SelectForAssignment(bool firstFlag, bool secondFlag) override;
    void SetDataFromGui(std::span<const std::uint8_t> bytes, bool notify) override;
    void SetValueFromGui(bool notify, float value) override;
    bool IsSelectedForMidiAssignment() const override;
    bool IsBusy() const override;

    const ParamDescriptor* GetDescriptor() const { return mDescriptor; }
    // The widget's MIDI-learn and macro highlight, once the widget has one.
    void SetHighlight(AssignmentHighlight* highlight) { mHighlight = highlight; }

private:
    int Slot() const;
    bool IsMapped() const;
    bool ListensToLearn() const;
    bool ListensToMapping() const;
    std::vector<std::pair<bool, int>> ReservedListenings() const;
    void AddReservedListeners();
    void RemoveReservedListeners();
    void ApplyValue(const ParamValue& value, bool notify);
    void DispatchReserved(std::uint32_t id, const ParamValue& value);
    std::optional<std::uint32_t> Internal(int kind) const;
    std::optional<std::uint32_t> Reserved(int kind) const;

    Widget* mWidget;
    std::uint32_t mControlledId;
    AssignmentHighlight* mHighlight;
    IViewControlled* mListener;
    const ParamDescriptor* mDescriptor;
    IParamMappingQueries* mMappingManager;
};

} // namespace Quorvel::WrapperLib
