#pragma once

// A recorded change of one parameter: from the value before the first change to the value after
// the last one merged into it.

#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Undo/UndoableChange.h"

#include <cstdint>
#include <string>

namespace Quorvel::WrapperLib {

// What a parameter change needs of the controller that applies it.
class IUndoParamTarget
{
public:
    // The source undo and redo write with: the controller's own, which is never recorded.
    static constexpr int kUndoSource = 2;

    virtual ~IUndoParamTarget() = default;
    virtual void BeginEdit(int source, std::uint32_t id) = 0;
    virtual void SetParamValue(int source, std::uint32_t id, const ParamValue& value) = 0;
    virtual void EndEdit(int source, std::uint32_t id) = 0;
    // Marks the current preset modified; nothing without a preset manager.
    virtual void MarkPresetModified() = 0;
    virtual std::string GetParamName(std::uint32_t id) const = 0;
    // Null for an unknown id.
    virtual const ParamDescriptor* FindParamDescriptor(std::uint32_t id) const = 0;
    // The parameter's own text for a normalized value, without unit.
    virtual std::string GetParamValueText(std::uint32_t id, float normalized) const = 0;
};

class ParameterUndoableChange final : public UndoableChange
{
public:
    ParameterUndoableChange(std::uint32_t id, ParamValue oldValue, ParamValue newValue, IUndoParamTarget& target);

    bool Redo() override;
    bool Undo() override;
    bool TryMerge(const UndoableChange& newer) override;
    bool IsNoOp() const override { return mNewValue.Equals(mOldValue); }
    std::size_t GetHeldBytes() const override;

    std::uint32_t GetParamId() const { return mId; }
    const ParamValue& GetOldValue() const { return mOldValue; }
    const ParamValue& GetNewValue() const { return mNewValue; }

private:
    void Apply(const ParamValue& value);
    void BuildDescription();
    std::string ValueText(const ParamValue& value) const;

    std::uint32_t mId;
    ParamValue mOldValue;
    ParamValue mNewValue;
    IUndoParamTarget& mTarget;
};

} // namespace Quorvel::WrapperLib
