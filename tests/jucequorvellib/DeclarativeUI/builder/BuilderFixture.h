#pragma once

// A builder with fake parameters and no product widgets, a root component and a resources
// folder in a temporary folder, for building small authored descriptions.
#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"

#include "jucequorvellib/DeclarativeUI/core/LanguageFixture.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {

// The last error without the "(file:line)" of the exception.
inline std::string LastError(const GuiBuild& build)
{
    return Quorvel::test::WithoutSourcePlace(build.GetLastError());
}

struct BuilderFixture : ::testing::Test
{
    BuilderFixture() : root(std::make_unique<SmartComponent>("View Component"))
    {
        root->setSize(400, 300);
        build = std::make_unique<GuiBuild>(hooks, *root, 0);
        build->SetFolders(Res(), {});
    }
    ~BuilderFixture() override
    {
        build.reset();
        root.reset();
    }

    std::string Res() const { return (folder.Path() / "res").string() + "/"; }
    void Write(const std::string& relative, const std::string& text) { folder.WriteText("res/" + relative, text); }
    // Writes the main file and builds it.
    bool Build(const std::string& text)
    {
        Write("gui.xml", text);
        return build->BuildUI(Res() + "gui.xml", "", "", false, nullptr);
    }
    SmartComponent* Find(const std::string& name) const { return build->FindComponent(name); }

    Quorvel::test::TempFolder folder;
    FakeBuilder hooks;
    std::unique_ptr<SmartComponent> root;
    std::unique_ptr<GuiBuild> build;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
