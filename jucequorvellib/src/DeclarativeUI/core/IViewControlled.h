#pragma once

#include "basictools/CException.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

// A widget's binding to its parameters: one entry per parameter id, each with the controller the
// builder made for it. The controllers call back the hooks when a bound parameter changes.
class IViewControlled
{
public:
    struct ParamEntry
    {
        std::uint32_t id = 0;
        std::string name;
        // Set on entries that follow the current one's host changes.
        bool copy = false;
        std::unique_ptr<IParameterController> controller;
    };

    virtual ~IViewControlled() = default;

    // A bound parameter changed (from anywhere but the widget's own controller).
    virtual void OnParamChanged(std::uint32_t id) = 0;
    // A bound parameter's notification-only change, with its new value (-1 for an assignment).
    virtual void OnParamValueChanged(std::uint32_t id, float value) { (void)value; OnParamChanged(id); }

    std::vector<ParamEntry>& GetEntries() { return mEntries; }
    const std::vector<ParamEntry>& GetEntries() const { return mEntries; }
    // The entry the widget edits now; null when it has none.
    const ParamEntry* GetCurrentEntry() const
    {
        return mCurrentEntry >= 0 && static_cast<std::size_t>(mCurrentEntry) < mEntries.size() ? &mEntries[mCurrentEntry]
                                                                                             : nullptr;
    }
    void SetCurrentEntry(int index) { mCurrentEntry = index; }

    // The controller of `id`, or of the first bound parameter for -1. A parameter the widget is
    // not bound to is a fault of the description or the widget: it throws.
    IParameterController* GetParameterController(std::int64_t id) const
    {
        for (const ParamEntry& entry : mEntries)
            if (id == -1 || entry.id == id)
                return entry.controller.get();
        throw CException("IViewControlled - The parameter " + std::to_string(id) + " is not bound to this widget",
                         "GetParameterController", __LINE__);
    }

protected:
    std::vector<ParamEntry> mEntries;
    int mCurrentEntry = -1;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
