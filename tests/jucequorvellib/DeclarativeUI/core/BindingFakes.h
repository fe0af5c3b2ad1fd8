#pragma once

#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::fakes {

// The parameters a fake controller reads: value, default and items per id.
struct FakeParameter
{
    float value = 0.0f;
    float defaultValue = 0.0f;
    std::vector<std::string> items;
    std::vector<std::uint8_t> data;
};

// Everything the controllers are asked to do, in order, as text.
struct ControllerJournal
{
    std::map<std::uint32_t, FakeParameter> parameters;
    std::vector<std::string> calls;
};

class FakeController final : public IParameterController
{
public:
    FakeController(ControllerJournal& journal, std::uint32_t id) : mJournal(journal), mId(id) {}

    std::uint32_t GetParameterId() const override { return mId; }
    float GetNormalizedValue() const override { return Param().value; }
    std::span<const std::uint8_t> GetDataValue() const override { return Param().data; }
    std::string GetValueAsText() const override { return {}; }
    bool HasDisplayName() const override { return true; }
    bool IsStepped() const override { return !Param().items.empty(); }
    int GetItemCount() const override { return static_cast<int>(Param().items.size()); }
    int GetItemIndex() const override { return 0; }
    float GetPlainValue() const override { return Param().value; }
    float GetDefaultValue() const override { return Param().defaultValue; }
    std::string GetDisplayName() const override { return "Display" + std::to_string(mId); }
    std::string GetParamName() const override { return "P" + std::to_string(mId); }
    std::string GetIdText() const override { return {}; }
    std::string GetValueText() const override { return "text" + std::to_string(mId); }
    std::string GetUnit() const override { return {}; }
    std::vector<std::string> GetItems() const override { return Param().items; }
    bool IsMidiLearnable() const override { return true; }
    bool IsMappableToMacro() const override { return false; }
    bool IsTransferable() const override { return false; }
    std::string GetDescription() const override { return "about" + std::to_string(mId); }

    bool BeginGesture() override { return true; }
    bool EndGesture() override { return true; }
    bool SelectForAssignment(bool first, bool second) override
    {
        Record("select " + std::to_string(mId) + " " + std::to_string(first) + std::to_string(second));
        return true;
    }
    void SetDataFromGui(std::span<const std::uint8_t> bytes, bool notify) override
    {
        Param().data.assign(bytes.begin(), bytes.end());
        Record("data " + std::to_string(mId) + " " + std::to_string(bytes.size()) + (notify ? " notify" : ""));
    }
    void SetValueFromGui(bool notify, float value) override
    {
        Param().value = value;
        Record("value " + std::to_string(mId) + " " + Short(value) + (notify ? " notify" : ""));
    }
    bool IsSelectedForMidiAssignment() const override { return false; }
    bool IsBusy() const override { return false; }

    void Rebind(std::uint32_t id) { mId = id; }

    static std::string Short(float value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
        return text;
    }

private:
    FakeParameter& Param() const { return mJournal.parameters[mId]; }
    void Record(std::string text) { mJournal.calls.push_back(std::move(text)); }

    ControllerJournal& mJournal;
    std::uint32_t mId;
};

class FakeGenerator final : public IParameterControllerGenerator
{
public:
    explicit FakeGenerator(ControllerJournal& journal) : mJournal(journal) {}

    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled*) override
    {
        mJournal.calls.push_back("create " + std::to_string(id));
        return std::make_unique<FakeController>(mJournal, id);
    }
    void UpdateParameterController(IParameterController* controller, std::uint32_t id) override
    {
        if (controller == nullptr)
            return;
        mJournal.calls.push_back("rebind " + std::to_string(controller->GetParameterId()) + "->" +
                                 static_cast<std::string>(id == kNoParamId ? "-1" : std::to_string(id)));
        static_cast<FakeController*>(controller)->Rebind(id);
    }

private:
    ControllerJournal& mJournal;
};

// A widget's registries and name, without a GUI: names it does not know go to its delegate.
class FakeComponent final : public IControlledComponent
{
public:
    class OwnSignals : public Signals
    {
    public:
        IRegisterSignalSlotListener* listener = nullptr;

    protected:
        bool RegisterSignalImpl(std::string_view name) override
        {
            return listener != nullptr && listener->onSmartComponentSignalRegistered(*this, name);
        }
    };
    class OwnSlots : public Slots
    {
    public:
        IRegisterSignalSlotListener* listener = nullptr;

    protected:
        bool RegisterSlotImpl(std::string_view name) override
        {
            return listener != nullptr && listener->onSmartComponentSlotRegistered(*this, name);
        }
    };

    explicit FakeComponent(std::string name = "widget") : mName(std::move(name)) {}

    std::string GetComponentName() const override { return mName; }
    Signals& GetSignalRegistry() override { return signals; }
    Slots& GetSlotRegistry() override { return slots; }
    void SetRegistrationListener(IRegisterSignalSlotListener* listener) override
    {
        signals.listener = listener;
        slots.listener = listener;
    }
    SmartComponent* GetSmartComponent() override { return nullptr; }

    OwnSignals signals;
    OwnSlots slots;

private:
    std::string mName;
};

// A binding that records what it is told.
template <class Base>
class RecordingBinding final : public Base
{
public:
    using Base::Base;

    void OnParamChanged(std::uint32_t id) override { changed.push_back(static_cast<std::int64_t>(static_cast<std::int32_t>(id))); }
    void OnParamIdChanged(int index, std::uint32_t id) override
    {
        idChanges.emplace_back(index, static_cast<std::int32_t>(id));
        Base::OnParamIdChanged(index, id);
    }

    std::vector<std::int64_t> changed;
    std::vector<std::pair<int, std::int32_t>> idChanges;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::fakes
