// The named signals and slots that a parameter binding offers its widget's description.
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

// Creates the row's signal once: the registry keeps the first pointer it was given, so a second
// object would leave it pointing at a destroyed signal.
template <class Sig>
bool RegisterValueSignal(Signals& signals, std::string_view name, SignalType type,
                         std::unique_ptr<boost::signals2::signal<Sig>>& row)
{
    if (row == nullptr)
        row = std::make_unique<boost::signals2::signal<Sig>>();
    signals.RegisterSignal(name, type, row.get());
    return true;
}

} // namespace

bool IViewControlled::onSmartComponentSignalRegistered(Signals& signals, std::string_view name)
{
    (void)signals; // the binding registers in its own component's registry
    if (mComponent == nullptr)
        return false;
    Signals& own = mComponent->GetSignalRegistry();
    if (name == "ParameterValueChanged")
        return RegisterValueSignal(own, name, e_void_double, mValueSignal);
    if (name == "ParameterValueChangedWithParamId")
        return RegisterValueSignal(own, name, e_void_int_float, mIdAndValueSignal);
    if (name == "DiscreteParameterValueChanged")
        return RegisterValueSignal(own, name, e_void_int, mDiscreteSignal);
    return false;
}

template <class Sig, class Body>
void IViewControlled::RegisterBindingSlot(Slots& slots, std::string_view name, SignalType type, Body body)
{
    // The slot outlives nothing: once the binding is gone it does nothing. A description error
    // met while it runs is logged, never thrown into the emitting widget.
    std::weak_ptr<IViewControlled*> alive = mAlive;
    slots.RegisterSlot<Sig>(name, type, [alive, body, slotName = std::string(name)](const auto&... arguments) {
        const std::shared_ptr<IViewControlled*> self = alive.lock();
        if (self == nullptr)
            return;
        try {
            body(**self, arguments...);
        } catch (const CException& error) {
            CLog::Instance()->LogWithLocation("gui", CLog::kError, "IViewControlled", __LINE__, "slot", slotName,
                                              ": ", error.what());
        }
    });
}

bool IViewControlled::onSmartComponentSlotRegistered(Slots& slots, std::string_view name)
{
    (void)slots;
    if (mComponent == nullptr)
        return false;
    Slots& own = mComponent->GetSlotRegistry();
    if (name == "SwitchParam") {
        RegisterBindingSlot<void(int)>(own, name, e_void_int, [](IViewControlled& self, int index) {
            self.SwitchParam(index);
        });
    } else if (name == "ResetParam") {
        RegisterBindingSlot<void(const std::string&)>(own, name, e_void_string,
                                                      [](IViewControlled& self, const std::string&) {
                                                          const float value =
                                                              self.GetParameterController(kNoParamId).GetDefaultValue();
                                                          self.SetDisplayedParamsValue(true, value);
                                                      });
    } else if (name == "SetParamValue") {
        RegisterBindingSlot<void(double)>(own, name, e_void_double, [](IViewControlled& self, double value) {
            self.SetDisplayedParamsValue(true, static_cast<float>(value));
        });
    } else if (name == "Parameter_NotifyAll") {
        RegisterBindingSlot<void()>(own, name, e_void_void, [](IViewControlled& self) {
            for (ParamEntry& entry : self.mEntries)
                entry.displayed = true;
        });
    } else if (name == "Parameter_NotifyFirst") {
        RegisterBindingSlot<void()>(own, name, e_void_void, [](IViewControlled& self) {
            for (ParamEntry& entry : self.mEntries)
                entry.displayed = false;
            if (!self.mEntries.empty())
                self.mEntries.front().displayed = true;
        });
    } else if (name == "Parameter_NotifyIdx") {
        RegisterBindingSlot<void(int, int)>(own, name, e_void_int_int, [](IViewControlled& self, int index, int on) {
            self.SetParamDisplayed(index, on);
        });
    } else if (name == "SetParamIdForIndex") {
        RegisterBindingSlot<void(int, int)>(own, name, e_void_int_int, [](IViewControlled& self, int index, int id) {
            self.SetParamIdAt(index, static_cast<std::uint32_t>(id), true);
        });
    } else if (name == "SelectControllerForAssignment" || name == "UnselectControllerForAssignment") {
        const bool unselect = name == "UnselectControllerForAssignment";
        RegisterBindingSlot<void()>(own, name, e_void_void, [unselect](IViewControlled& self) {
            for (ParamEntry& entry : self.mEntries)
                if (entry.controller != nullptr)
                    entry.controller->SelectForAssignment(unselect, true);
        });
    } else {
        return false;
    }
    return true;
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
