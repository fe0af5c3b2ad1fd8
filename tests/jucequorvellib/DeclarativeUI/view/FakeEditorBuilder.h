#pragma once

// An editor builder with the fake parameters of the description-language tests, for the root
// view's tests and benchmarks.
#include "jucequorvellib/src/DeclarativeUI/EditorUIBuilder.h"

#include "jucequorvellib/DeclarativeUI/core/LanguageFixture.h"

#include <memory>
#include <optional>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {

// The fake builder's hooks on an editor builder.
class FakeEditorBuilder : public EditorUIBuilder
{
public:
    FakeEditorBuilder() : EditorUIBuilder(0) {}
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent* widget,
                                                                    IViewControlled* listener) override
    {
        return mHooks.CreateParameterController(id, widget, listener);
    }
    void UpdateParameterController(IParameterController*, std::uint32_t) override {}
    void DumpParameters(bool) override {}
    std::optional<std::uint32_t> ResolveParamId(const std::string& component, const std::string& name,
                                                bool& internal) override
    {
        return mHooks.ResolveParamId(component, name, internal);
    }
    std::string GetReinstallUrl() const override { return mUrl; }

    FakeBuilder mHooks;
    std::string mUrl;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
