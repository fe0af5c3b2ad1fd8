#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// What a widget knows of one bound parameter: its value and texts for display, and the way its
// edits reach the plug-in (gestures, values, MIDI-learn selection). The plug-in's UI builder
// makes one per widget parameter.
class IParameterController
{
public:
    virtual ~IParameterController() = default;

    virtual std::uint32_t GetParameterId() const = 0;
    virtual float GetNormalizedValue() const = 0;
    // The value's bytes (for a float value, the float's own four bytes).
    virtual std::span<const std::uint8_t> GetDataValue() const = 0;
    virtual std::string GetValueAsText() const = 0;
    virtual bool HasDisplayName() const = 0;
    virtual bool IsStepped() const = 0;
    virtual int GetItemCount() const = 0;
    virtual int GetItemIndex() const = 0;
    virtual float GetPlainValue() const = 0;
    virtual float GetDefaultValue() const = 0;
    virtual std::string GetDisplayName() const = 0;
    virtual std::string GetParamName() const = 0;
    virtual std::string GetIdText() const = 0;
    virtual std::string GetValueText() const = 0;
    virtual std::string GetUnit() const = 0;
    virtual std::vector<std::string> GetItems() const = 0;
    virtual bool IsMidiLearnable() const = 0;
    virtual bool IsMappableToMacro() const = 0;
    virtual bool IsTransferable() const = 0;
    // The descriptor's description text, shown by the description tooltips.
    virtual std::string GetDescription() const { return {}; }
    // The descriptor flag that widgets query through their binding (GetParamFlag).
    virtual bool GetDescriptorFlag() const { return false; }
    // The engine parameter the parameter is bound to; -1 when none.
    virtual int GetPlugInsBinding() const { return -1; }
    // The byte size of a data parameter (the size of its current value unless the descriptor
    // knows better).
    virtual std::size_t GetDataSize() const { return GetDataValue().size(); }
    // Whether the parameter holds a block of data rather than a float value.
    virtual bool IsData() const { return false; }
    // Whether block resets and cuts return the parameter to its default.
    virtual bool IsResetable() const { return true; }
    // False for the meters' parameters, whose values the engine writes.
    virtual bool IsNotMeterValue() const { return true; }
    // The host's bypass parameter.
    virtual bool IsBypass() const { return false; }

    virtual bool BeginGesture() = 0;
    virtual bool EndGesture() = 0;
    // Marks the parameter as the last touched one, the target of MIDI learn: (false, true)
    // selects it, (true, true) gives the selection up.
    virtual bool SelectForAssignment(bool firstFlag, bool secondFlag) = 0;
    virtual void SetDataFromGui(std::span<const std::uint8_t> bytes, bool notify) = 0;
    virtual void SetValueFromGui(bool notify, float value) = 0;
    virtual bool IsSelectedForMidiAssignment() const = 0;
    virtual bool IsBusy() const = 0;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
