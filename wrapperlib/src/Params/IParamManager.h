#pragma once

#include <cstdint>
#include <optional>

namespace Quorvel::JuceQuorvelLib {
class SmartComponent;
}

namespace Quorvel::WrapperLib {

class BaseParameter;
class IParamListener;
class ParamValue;
struct ParamDescriptor;

// What the parameter layer and the editor need of the controller's parameter manager: listener
// registration, descriptors, and the edit path of the widgets. The operations with a body are
// the controller's to override; their defaults describe a manager without an editor.
class IParamManager
{
public:
    using Widget = JuceQuorvelLib::SmartComponent;

    virtual ~IParamManager() = default;

    // Refuses id -1 and a null listener; returns a counter advanced by every call.
    virtual std::uint32_t AddParamListener(std::uint32_t id, IParamListener* listener) = 0;
    virtual void RemoveParamListener(std::uint32_t id, IParamListener* listener) = 0;
    virtual const ParamDescriptor& GetParamDescriptor(std::uint32_t id) const = 0;

    // ---- Widgets' parameter controllers ------------------------------------------------------
    // Registers a GUI parameter controller for `id` and returns its own change source (13, 14...).
    virtual int RegisterController(std::uint32_t id, IParamListener* controller, Widget* widget)
    {
        (void)widget;
        AddParamListener(id, controller);
        return -1;
    }
    virtual void UnregisterController(IParamListener* controller, std::uint32_t id) { RemoveParamListener(id, controller); }
    virtual void ChangeRegisteredController(IParamListener* controller, std::uint32_t oldId, std::uint32_t newId)
    {
        RemoveParamListener(oldId, controller);
        AddParamListener(newId, controller);
    }
    // The parameter object (value, name, default); null for an id that does not exist.
    virtual BaseParameter* GetParamInterface(std::uint32_t id) { (void)id; return nullptr; }
    virtual void BeginEdit(int source, std::uint32_t id) { (void)source; (void)id; }
    virtual void EndEdit(int source, std::uint32_t id) { (void)source; (void)id; }
    virtual void SetParamValue(int source, std::uint32_t id, const ParamValue& value)
    {
        (void)source;
        (void)id;
        (void)value;
    }
    // The editor view's OnEditBegin, OnEditEnd and OnEditValue; nothing without a view.
    virtual void NotifyViewEditBegin(std::uint32_t id, Widget* widget) { (void)id; (void)widget; }
    virtual void NotifyViewEditEnd(std::uint32_t id, Widget* widget) { (void)id; (void)widget; }
    virtual void NotifyViewEditValue(std::uint32_t id, Widget* widget) { (void)id; (void)widget; }
    // True while a preset or a slot is being loaded.
    virtual bool IsBusy() const { return false; }

    // ---- Reserved parameters -----------------------------------------------------------------
    virtual std::optional<std::uint32_t> GetReservedParamId(int kind, int slot) const
    {
        (void)kind;
        (void)slot;
        return std::nullopt;
    }
    virtual std::optional<std::uint32_t> GetReservedInternalParamId(int kind, int slot) const
    {
        (void)kind;
        (void)slot;
        return std::nullopt;
    }
    virtual void AddReservedParamListener(int kind, int slot, IParamListener* listener)
    {
        if (const auto id = GetReservedParamId(kind, slot))
            AddParamListener(*id, listener);
    }
    virtual void RemoveReservedParamListener(int kind, int slot, IParamListener* listener)
    {
        if (const auto id = GetReservedParamId(kind, slot))
            RemoveParamListener(*id, listener);
    }
    virtual void AddReservedInternalParamListener(int kind, int slot, IParamListener* listener)
    {
        if (const auto id = GetReservedInternalParamId(kind, slot))
            AddParamListener(*id, listener);
    }
    virtual void RemoveReservedInternalParamListener(int kind, int slot, IParamListener* listener)
    {
        if (const auto id = GetReservedInternalParamId(kind, slot))
            RemoveParamListener(*id, listener);
    }

    // ---- MIDI learn, macros, transfer ---------------------------------------------------------
    virtual void SetLastSelectedParameterId(std::int64_t id, bool firstFlag, bool secondFlag, Widget* widget)
    {
        (void)id;
        (void)firstFlag;
        (void)secondFlag;
        (void)widget;
    }
    // Whether the MIDI assignment manager's learn state is active.
    virtual bool IsMidiLearnActive() const { return false; }
    // The parameter that a parameter transfer currently targets, if any.
    virtual std::optional<std::uint32_t> GetCurrentTransferTarget() const { return std::nullopt; }
};

} // namespace Quorvel::WrapperLib
