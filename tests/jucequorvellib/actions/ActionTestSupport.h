#pragma once

// What the action tests share: a build context whose components and actions are plain slot
// registries that record their calls, a parameter-controller generator over fake parameters,
// and a capture of the log's error lines.
#include "basictools/CException.h"
#include "basictools/LogTestSupport.h"
#include "basictools/xml/XmlDocument.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/actions/core/DiscreteSteps.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "support/ExceptionText.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {

// A receiver with one slot of every signature a dispatcher sends, each recording its call as
// "<slot>(<arguments>)".
class Receiver : public Slots, public Signals
{
public:
    explicit Receiver(std::vector<std::string>& journal, std::string name) : mJournal(journal), mName(std::move(name))
    {
        RegisterSlot<void()>("Void", e_void_void, [this] { Record("Void()"); });
        RegisterSlot<void(int)>("Int", e_void_int, [this](int v) { Record("Int(" + std::to_string(v) + ")"); });
        RegisterSlot<void(int, int)>("IntInt", e_void_int_int, [this](int a, int b) {
            Record("IntInt(" + std::to_string(a) + "," + std::to_string(b) + ")");
        });
        RegisterSlot<void(const std::string&)>("String", e_void_string,
                                               [this](const std::string& s) { Record("String(" + s + ")"); });
        RegisterSlot<void(const std::string&, int)>("StringInt", e_void_string_int, [this](const std::string& s, int v) {
            Record("StringInt(" + s + "," + std::to_string(v) + ")");
        });
        RegisterSlot<void(double)>("Double", e_void_double, [this](double v) { Record("Double(" + Short(v) + ")"); });
        RegisterSlot<void(double, double)>("DoubleDouble", e_void_double_double, [this](double a, double b) {
            Record("DoubleDouble(" + Short(a) + "," + Short(b) + ")");
        });
        RegisterSlot<void(double, int)>("DoubleInt", e_void_double_int, [this](double a, int b) {
            Record("DoubleInt(" + Short(a) + "," + std::to_string(b) + ")");
        });
        RegisterSignal("Changed", e_void_int, &changed);
        RegisterSignal("Changed2", e_void_int_int, &changedPair);
    }

    static std::string Short(double value)
    {
        std::ostringstream text;
        text << value;
        return text.str();
    }

    boost::signals2::signal<void(int)> changed;
    boost::signals2::signal<void(int, int)> changedPair;

private:
    void Record(const std::string& call) { mJournal.push_back(mName + "." + call); }

    std::vector<std::string>& mJournal;
    std::string mName;
};

// A parameter as the fake controllers see it: a float value (with items when discrete) or data.
struct FakeParam
{
    std::string name;
    float value = 0.0F;
    int items = 0;
    bool isData = false;
    std::vector<std::uint8_t> data;
    float defaultValue = 0.0F;
    bool resetable = true;
    bool meter = false;
    bool bypass = false;
    // The item texts; empty: "<name>#<index>".
    std::vector<std::string> itemNames;
};

// The parameters by id and every write made through their controllers, as text.
struct ParamStore
{
    std::map<std::uint32_t, FakeParam> params;
    std::vector<std::string> writes;
};

// A controller that writes into the store and, like the plug-in's, reports a write with the
// notify flag back to its binding at once.
class FakeParamController final : public DeclarativeUI::IParameterController
{
public:
    FakeParamController(ParamStore& store, std::uint32_t id, DeclarativeUI::IViewControlled* binding)
        : mStore(store), mId(id), mBinding(binding)
    {
    }

    std::uint32_t GetParameterId() const override { return mId; }
    float GetNormalizedValue() const override { return Param().isData ? 0.0F : Param().value; }
    std::span<const std::uint8_t> GetDataValue() const override
    {
        const FakeParam& p = Param();
        if (p.isData)
            return p.data;
        return {reinterpret_cast<const std::uint8_t*>(&p.value), sizeof p.value};
    }
    std::string GetValueAsText() const override { return {}; }
    bool IsData() const override { return Param().isData; }
    bool HasDisplayName() const override { return false; }
    bool IsStepped() const override { return Param().items > 0; }
    int GetItemCount() const override { return Param().items; }
    int GetItemIndex() const override { return ActionLogic::StepIndexOf(Param().value, Param().items); }
    float GetPlainValue() const override { return Param().value; }
    float GetDefaultValue() const override { return Param().defaultValue; }
    bool IsResetable() const override { return Param().resetable; }
    bool IsNotMeterValue() const override { return !Param().meter; }
    bool IsBypass() const override { return Param().bypass; }
    std::string GetDisplayName() const override { return Param().name; }
    std::string GetParamName() const override { return Param().name; }
    std::string GetIdText() const override { return std::to_string(mId); }
    std::string GetValueText() const override { return {}; }
    std::string GetUnit() const override { return {}; }
    std::vector<std::string> GetItems() const override
    {
        if (!Param().itemNames.empty())
            return Param().itemNames;
        std::vector<std::string> items;
        for (int i = 0; i < Param().items; ++i)
            items.push_back(Param().name + "#" + std::to_string(i));
        return items;
    }
    bool IsMidiLearnable() const override { return false; }
    bool IsMappableToMacro() const override { return false; }
    bool IsTransferable() const override { return false; }
    bool BeginGesture() override { return true; }
    bool EndGesture() override { return true; }
    bool SelectForAssignment(bool, bool) override { return false; }
    void SetDataFromGui(std::span<const std::uint8_t> bytes, bool notify) override
    {
        Param().data.assign(bytes.begin(), bytes.end());
        mStore.writes.push_back(Param().name + " data " + std::to_string(bytes.size()) + (notify ? " notify" : ""));
        if (notify && mBinding != nullptr)
            mBinding->OnParamChanged(mId);
    }
    void SetValueFromGui(bool notify, float value) override
    {
        Param().value = value;
        mStore.writes.push_back(Param().name + " = " + Receiver::Short(value) + (notify ? " notify" : ""));
        if (notify && mBinding != nullptr)
            mBinding->OnParamChanged(mId);
    }
    bool IsSelectedForMidiAssignment() const override { return false; }
    bool IsBusy() const override { return false; }

private:
    FakeParam& Param() const { return mStore.params[mId]; }

    ParamStore& mStore;
    std::uint32_t mId;
    DeclarativeUI::IViewControlled* mBinding;
};

class FakeParamGenerator final : public DeclarativeUI::UIBuilder
{
public:
    explicit FakeParamGenerator(ParamStore& store) : UIBuilder(0), mStore(store) {}

    std::unique_ptr<DeclarativeUI::IParameterController>
    CreateParameterController(std::uint32_t id, SmartComponent*, DeclarativeUI::IViewControlled* binding) override
    {
        return std::make_unique<FakeParamController>(mStore, id, binding);
    }
    void UpdateParameterController(DeclarativeUI::IParameterController*, std::uint32_t) override {}
    IPresetManager* GetPresetManager() const override { return presetManager; }
    void DumpParameters(bool) override {}
    std::optional<std::uint32_t> ResolveParamId(const std::string&, const std::string& name, bool&) override
    {
        for (const auto& [id, param] : mStore.params)
            if (param.name == name)
                return id;
        return std::nullopt;
    }

    // The actions' preset manager; none unless a test sets one.
    IPresetManager* presetManager = nullptr;

private:
    ParamStore& mStore;
};

// Built components are receivers named A, B, C, D; "Listener" is an action with slots,
// "Mute" an action without.
class ActionTestContext : public DeclarativeUI::BuildContext, public IActionLookup
{
public:
    ActionTestContext()
    {
        mReferenceSyntax = true;
        mSyntaxVersion = 2;
        for (const char* name : {"A", "B", "C", "D"})
            components[name] = std::make_unique<Receiver>(journal, name);
        listener = std::make_unique<Receiver>(journal, "Listener");
        mStringConstants["TARGET"] = "B";
        mGenerator = &generator;
        mStrictParameterNames = false;
        mResolveParameterId = [this](const std::string& title, const std::string& name, bool& internal) {
            return generator.ResolveParamId(title, name, internal).value_or(DeclarativeUI::kNoParameter);
        };
        mDoubleConstants["N"] = 3.0;
    }

    Signals* FindSignals(const std::string& name) override
    {
        const auto found = components.find(name);
        if (found == components.end())
            throw CException("no component " + name, "test", 0);
        return found->second.get();
    }
    Slots* FindSlots(const std::string& name) override { return components.at(name).get(); }
    SmartComponent* FindComponent(const std::string& name) override
    {
        const auto found = widgets.find(name);
        return found == widgets.end() ? nullptr : found->second;
    }
    Slots* FindComponentSlots(const std::string& name) override
    {
        const auto found = components.find(name);
        if (found != components.end())
            return found->second.get();
        return FindComponent(name);
    }
    bool FindActionSlots(const std::string& name, Slots*& slots) override
    {
        if (name == "Listener") {
            slots = listener.get();
            return true;
        }
        slots = nullptr;
        return name == "Mute";
    }
    ISmartComponentListener* FindAction(const std::string& name) const override
    {
        const auto found = actions.find(name);
        return found == actions.end() ? nullptr : found->second;
    }
    SmartComponent* GetRootComponent() const override { return root; }

    // The parameters the description may name, by id.
    std::uint32_t AddParam(std::uint32_t id, const std::string& name, float value = 0.0F, int items = 0)
    {
        FakeParam param;
        param.name = name;
        param.value = value;
        param.items = items;
        parameters.params[id] = std::move(param);
        return id;
    }
    void AddDataParam(std::uint32_t id, const std::string& name, std::vector<std::uint8_t> data)
    {
        FakeParam param;
        param.name = name;
        param.isData = true;
        param.data = std::move(data);
        parameters.params[id] = std::move(param);
    }

    ParamStore parameters;
    FakeParamGenerator generator{parameters};
    std::vector<std::string> journal;
    std::map<std::string, std::unique_ptr<Receiver>> components;
    // Smart components by name (owned by the test).
    std::map<std::string, SmartComponent*> widgets;
    std::unique_ptr<Receiver> listener;
    // The actions later actions find by title, and the GUI's root component (set by the tests).
    std::map<std::string, ISmartComponentListener*> actions;
    SmartComponent* root = nullptr;
};

// The log's lines of some categories while it lives, without their time, thread and place.
class LogCapture
{
public:
    // "<category> <level>: <text>" of every line; located texts keep their "[function] " part.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        for (std::string text : mLog.Lines()) {
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (int i = 0; i < 4; ++i) {
                const std::size_t bar = text.find(" | ", start);
                if (bar == std::string::npos)
                    break;
                fields.push_back(Trim(text.substr(start, bar - start)));
                start = bar + 3;
            }
            if (fields.size() == 4)
                lines.push_back(fields[2] + " " + fields[3] + ": " + text.substr(start));
        }
        return lines;
    }

    // The lines of one category and level that contain `part`.
    std::size_t Count(const std::string& prefix, const std::string& part) const
    {
        std::size_t count = 0;
        for (const auto& line : Lines())
            if (line.rfind(prefix, 0) == 0 && line.find(part) != std::string::npos)
                ++count;
        return count;
    }

private:
    static std::string Trim(std::string text)
    {
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        const std::size_t first = text.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : text.substr(first);
    }

    LogTestSupport::ScopedLog mLog{"ExtendedFilename 0\nLogOutputColors 0\ngui debug\nparameters debug\n"
                                   "description debug\ninternal debug\n"};
};

// A malformed description and the exact message its creation throws (without the source place).
struct DescriptionError
{
    const char* name;
    const char* xml;
    const char* message;
};

inline std::string DescriptionErrorName(const testing::TestParamInfo<DescriptionError>& info)
{
    return info.param.name;
}

inline std::unique_ptr<XmlDocument> ParseFixture(const std::string& xml)
{
    return XmlDocument::FromString(xml, false);
}

using Quorvel::test::ThrownMessage;

// A left click on `component` at (1, 1).
inline juce::MouseEvent ClickOn(juce::Component& component)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {1.0F, 1.0F},
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0F, 0.0F, 0.0F, 0.0F, 0.0F,
                            &component, &component, now, {1.0F, 1.0F}, now, 1, false);
}

} // namespace Quorvel::JuceQuorvelLib::test
