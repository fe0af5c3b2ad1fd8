#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace Quorvel::WrapperLib {

// The MIDI-learn and macro-assignment highlight of one widget: flags that the widget's
// parameter controllers set, and the widget's repaint.
class AssignmentHighlight
{
public:
    explicit AssignmentHighlight(std::function<void()> repaint = {}) : mRepaint(std::move(repaint)) {}

    void Repaint()
    {
        if (mDisplayEnabled && mRepaint)
            mRepaint();
    }

    bool mDisplayEnabled = true;
    bool mLearnMode = false;
    bool mSelectedForAssignment = false;
    double mAssignmentValue = 0.0;
    bool mMacroAssigned = false;
    bool mMapTarget = false;
    bool mMapAssignMode = false;
    bool mMapAssignModeVisible = false;
    bool mTransferMode = false;
    bool mTransferSelected = false;

private:
    std::function<void()> mRepaint;
};

// What the GUI parameter controller asks the controller's parameter-mapping (macro) manager.
class IParamMappingQueries
{
public:
    virtual ~IParamMappingQueries() = default;
    // Whether a macro drives `id`, and which one.
    virtual bool FindMappingParamId(std::uint32_t id, std::uint32_t& macroId) const = 0;
    virtual bool IsMappedInSlot(std::uint32_t id) const = 0;
    virtual bool IsInMappingSet(std::uint32_t id) const = 0;
    virtual std::uint32_t GetCurrentParamId() const = 0;
};

} // namespace Quorvel::WrapperLib
