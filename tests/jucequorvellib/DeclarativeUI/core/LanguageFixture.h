#pragma once

// A build context without the GUI kit, a builder that makes fake parameter controllers, and
// small helpers for tests of the description language.
#include "basictools/xml/XmlDocument.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"
#include "support/ExceptionText.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {

// A parameter as the fake builder knows it.
struct FakeParameter
{
    FakeParameter() = default;
    FakeParameter(std::string parameterName, std::vector<std::string> itemNames = {}, int itemIndex = 0)
        : name(std::move(parameterName)), items(std::move(itemNames)), index(itemIndex)
    {
    }

    std::string name;
    std::vector<std::string> items; // empty: continuous
    int index = 0;
};

class FakeController : public IParameterController
{
public:
    FakeController(std::uint32_t id, FakeParameter parameter) : mId(id), mParameter(std::move(parameter)) {}

    std::uint32_t GetParameterId() const override { return mId; }
    float GetNormalizedValue() const override { return 0.0F; }
    std::span<const std::uint8_t> GetDataValue() const override { return {}; }
    std::string GetValueAsText() const override
    {
        return mParameter.items.empty() ? std::string("0.5") : mParameter.items.at(static_cast<std::size_t>(mParameter.index));
    }
    bool HasDisplayName() const override { return false; }
    bool IsStepped() const override { return !mParameter.items.empty(); }
    int GetItemCount() const override { return static_cast<int>(mParameter.items.size()); }
    int GetItemIndex() const override { return mParameter.index; }
    float GetPlainValue() const override { return 0.0F; }
    float GetDefaultValue() const override { return 0.0F; }
    std::string GetDisplayName() const override { return mParameter.name; }
    std::string GetParamName() const override { return mParameter.name; }
    std::string GetIdText() const override { return std::to_string(mId); }
    std::string GetValueText() const override { return GetValueAsText(); }
    std::string GetUnit() const override { return {}; }
    std::vector<std::string> GetItems() const override { return mParameter.items; }
    bool IsMidiLearnable() const override { return false; }
    bool IsMappableToMacro() const override { return false; }
    bool IsTransferable() const override { return false; }
    bool BeginGesture() override { return true; }
    bool EndGesture() override { return true; }
    bool SelectForAssignment(bool, bool) override { return false; }
    void SetDataFromGui(std::span<const std::uint8_t>, bool) override {}
    void SetValueFromGui(bool, float) override {}
    bool IsSelectedForMidiAssignment() const override { return false; }
    bool IsBusy() const override { return false; }

private:
    std::uint32_t mId;
    FakeParameter mParameter;
};

// Parameters by id; names resolve to their ids.
class FakeBuilder : public UIBuilder
{
public:
    FakeBuilder() : UIBuilder(0) {}

    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled*) override
    {
        const auto found = mParameters.find(id);
        return std::make_unique<FakeController>(id, found == mParameters.end() ? FakeParameter{"unknown"} : found->second);
    }
    void UpdateParameterController(IParameterController*, std::uint32_t) override {}
    void DumpParameters(bool) override {}
    std::optional<std::uint32_t> ResolveParamId(const std::string&, const std::string& name, bool&) override
    {
        for (const auto& [id, parameter] : mParameters)
            if (parameter.name == name)
                return id;
        return std::nullopt;
    }

    std::map<std::uint32_t, FakeParameter> mParameters;
};

class TestContext : public BuildContext
{
public:
    explicit TestContext(bool referenceSyntax = true)
    {
        mReferenceSyntax = referenceSyntax;
        mSyntaxVersion = referenceSyntax ? 2 : 1;
        mGenerator = &mBuilder;
        mResolveParameterId = [this](const std::string& title, const std::string& name, bool& internal) {
            return mBuilder.ResolveParamId(title, name, internal).value_or(kNoParameter);
        };
    }
    Signals* FindSignals(const std::string&) override { return nullptr; }
    Slots* FindSlots(const std::string&) override { return nullptr; }

    FakeBuilder mBuilder;
};

// Parses a fixture; the document keeps the text alive.
inline std::unique_ptr<XmlDocument> Parse(const std::string& xml)
{
    return XmlDocument::FromString(xml, false);
}

using Quorvel::test::ThrownMessage;

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
