#pragma once

// A hand-driven clock and message queue for the undo history, and an in-memory parameter set
// that undo and redo write into.

#include "wrapperlib/src/Undo/ParameterUndoableChange.h"
#include "wrapperlib/src/Undo/UndoSystem.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::test {

using WrapperLib::ParamValue;

class ManualClock
{
public:
    // Starts well away from 0, which the history reads as "long ago".
    std::int64_t mNow = 10'000'000'000;
    void AdvanceMs(std::int64_t ms) { mNow += ms * 1'000'000; }
    WrapperLib::UndoSystem::Clock Clock()
    {
        return [this] { return mNow; };
    }
};

class ManualQueue
{
public:
    std::deque<std::function<void()>> mCalls;
    WrapperLib::UndoSystem::Poster Poster()
    {
        return [this](std::function<void()> call) {
            mCalls.push_back(std::move(call));
            return true;
        };
    }
    // Runs what is queued now (calls posted meanwhile wait for the next turn).
    void RunOneTurn()
    {
        std::deque<std::function<void()>> turn;
        turn.swap(mCalls);
        for (auto& call : turn)
            call();
    }
};

class CountingListener : public JuceQuorvelLib::IUndoSystem::Listener
{
public:
    int mCalls = 0;
    void OnUndoSystemChanged() override { ++mCalls; }
};

// Parameters 1..n with float values; names "P<id>", items for the ids given a list.
class MemoryParams : public WrapperLib::IUndoParamTarget
{
public:
    std::map<std::uint32_t, ParamValue> mValues;
    std::vector<std::string> mJournal;
    std::map<std::uint32_t, WrapperLib::ParamDescriptor> mDescriptors;
    int mModifiedMarks = 0;

    void BeginEdit(int source, std::uint32_t id) override { mJournal.push_back("begin " + Tag(source, id)); }
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override
    {
        mValues[id] = value;
        mJournal.push_back("set " + Tag(source, id));
    }
    void EndEdit(int source, std::uint32_t id) override { mJournal.push_back("end " + Tag(source, id)); }
    void MarkPresetModified() override { ++mModifiedMarks; }
    std::string GetParamName(std::uint32_t id) const override { return "P" + std::to_string(id); }
    const WrapperLib::ParamDescriptor* FindParamDescriptor(std::uint32_t id) const override
    {
        const auto found = mDescriptors.find(id);
        return found == mDescriptors.end() ? nullptr : &found->second;
    }
    std::string GetParamValueText(std::uint32_t, float normalized) const override
    {
        return std::to_string(static_cast<int>(normalized * 100.0f + 0.5f)) + "%";
    }
    float Value(std::uint32_t id) const { return mValues.at(id).GetFloat(); }

    // The change a write of `value` makes, as the controller's edit path would record it.
    std::unique_ptr<WrapperLib::UndoableChange> Change(std::uint32_t id, float value)
    {
        ParamValue old = mValues.count(id) != 0 ? mValues[id] : ParamValue(0.0f);
        mValues[id] = ParamValue(value);
        return std::make_unique<WrapperLib::ParameterUndoableChange>(id, old, ParamValue(value), *this);
    }

private:
    static std::string Tag(int source, std::uint32_t id) { return std::to_string(source) + ":" + std::to_string(id); }
};

} // namespace Quorvel::test
