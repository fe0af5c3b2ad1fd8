#pragma once

#include "wrapperlib/src/GUI/AssignmentHighlight.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::WrapperLib::guitest {

// A parameter manager with real parameters and a real listener registry, recording the edit
// calls that a controller would turn into host gestures.
class FakeParamManager : public IParamManager
{
public:
    // Reserved parameters of slot 0, by kind: ids 900 + kind (host), internal bit + 950 + kind.
    static constexpr std::uint32_t ReservedId(int kind) { return 900u + static_cast<std::uint32_t>(kind); }
    static constexpr std::uint32_t InternalId(int kind) { return kInternalParamBit | (950u + static_cast<std::uint32_t>(kind)); }

    FakeParamManager()
    {
        for (int kind : {12, 15, 16, 43})
            AddParameter(ReservedId(kind), "reserved", 0.0f);
        for (int kind : {2, 3, 4})
            AddParameter(InternalId(kind), "internal", 0.0f);
    }

    InternalParam& AddParameter(std::uint32_t id, const std::string& name, float value, ParamDescriptor descriptor = {})
    {
        auto parameter = std::make_unique<InternalParam>(id, name, false, nullptr, "", 0.3f, &mRegistry);
        parameter->GetValue().SetFloat(value);
        InternalParam& result = *parameter;
        mParameters[id] = std::move(parameter);
        mDescriptors[id] = std::move(descriptor);
        return result;
    }

    // A change as the controller makes it: stored, then every listener told.
    void Change(std::uint32_t id, const ParamValue& value, int source)
    {
        if (auto found = mParameters.find(id); found != mParameters.end())
            found->second->GetValue() = value;
        mRegistry.NotifyListeners(id, value, source);
    }

    std::uint32_t AddParamListener(std::uint32_t id, IParamListener* listener) override
    {
        mRegistry.AddListener(id, listener);
        return ++mCounter;
    }
    void RemoveParamListener(std::uint32_t id, IParamListener* listener) override
    {
        ParamListenerRegistry::RemoveRegisteredListener(id, listener);
    }
    const ParamDescriptor& GetParamDescriptor(std::uint32_t id) const override
    {
        const auto found = mDescriptors.find(id);
        return found == mDescriptors.end() ? mDefault : found->second;
    }
    int RegisterController(std::uint32_t id, IParamListener* controller, Widget*) override
    {
        AddParamListener(id, controller);
        ++mRegistered;
        return mNextSource++;
    }
    void UnregisterController(IParamListener* controller, std::uint32_t id) override
    {
        RemoveParamListener(id, controller);
        --mRegistered;
    }
    BaseParameter* GetParamInterface(std::uint32_t id) override
    {
        const auto found = mParameters.find(id);
        return found == mParameters.end() ? nullptr : found->second.get();
    }
    void BeginEdit(int source, std::uint32_t id) override { mCalls.push_back("begin " + Text(source, id)); }
    void EndEdit(int source, std::uint32_t id) override { mCalls.push_back("end " + Text(source, id)); }
    void SetParamValue(int source, std::uint32_t id, const ParamValue& value) override
    {
        mCalls.push_back("set " + Text(source, id));
        Change(id, value, source);
    }
    void NotifyViewEditBegin(std::uint32_t id, Widget*) override { mCalls.push_back("view begin " + std::to_string(id)); }
    void NotifyViewEditEnd(std::uint32_t id, Widget*) override { mCalls.push_back("view end " + std::to_string(id)); }
    void NotifyViewEditValue(std::uint32_t id, Widget*) override { mCalls.push_back("view value " + std::to_string(id)); }
    std::optional<std::uint32_t> GetReservedParamId(int kind, int slot) const override
    {
        return slot == 0 && mParameters.contains(ReservedId(kind)) ? std::optional(ReservedId(kind)) : std::nullopt;
    }
    std::optional<std::uint32_t> GetReservedInternalParamId(int kind, int slot) const override
    {
        return slot == 0 && mParameters.contains(InternalId(kind)) ? std::optional(InternalId(kind)) : std::nullopt;
    }
    void SetLastSelectedParameterId(std::int64_t id, bool, bool, Widget*) override { mLastSelected = id; }
    bool IsMidiLearnActive() const override { return mLearnActive; }
    bool IsBusy() const override { return mBusy; }

    static std::string Text(int source, std::uint32_t id) { return std::to_string(source) + " " + std::to_string(id); }

    ParamListenerRegistry mRegistry;
    std::map<std::uint32_t, std::unique_ptr<InternalParam>> mParameters;
    std::map<std::uint32_t, ParamDescriptor> mDescriptors;
    ParamDescriptor mDefault;
    std::vector<std::string> mCalls;
    std::int64_t mLastSelected = -2;
    std::uint32_t mCounter = 0;
    int mNextSource = 13;
    int mRegistered = 0;
    bool mLearnActive = false;
    bool mBusy = false;
};

// A widget that records what its controllers tell it.
class RecordingView : public JuceQuorvelLib::DeclarativeUI::IViewControlled
{
public:
    void OnParamChanged(std::uint32_t id) override { mChanges.push_back(id); }
    void OnParamValueChanged(std::uint32_t id, float value) override { mValues.emplace_back(id, value); }

    std::vector<std::uint32_t> mChanges;
    std::vector<std::pair<std::uint32_t, float>> mValues;
};

} // namespace Quorvel::WrapperLib::guitest
