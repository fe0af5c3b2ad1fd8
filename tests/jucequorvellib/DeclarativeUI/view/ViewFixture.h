#pragma once

// A root view inside a base view, built by an editor builder with fake parameters from small
// descriptions written to a temporary resources folder. Headless: no display, no OpenGL.
#include "jucequorvellib/src/DeclarativeUI/BaseView.h"
#include "jucequorvellib/src/DeclarativeUI/EditorUIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"

#include "FakeEditorBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {

// Counts the rebuilds the timer performs.
class CountingBaseView : public BaseView
{
public:
    using BaseView::BaseView;
    void Rebuild() override { mRebuilds.push_back(std::chrono::steady_clock::now()); }
    std::vector<std::chrono::steady_clock::time_point> mRebuilds;
};

struct ViewFixture : ::testing::Test
{
    ViewFixture()
    {
        root = std::make_unique<ViewComp>("View Component");
        root->SetBuildErrorAlertPresenter([this](BuildErrorAlert alert) { alerts.push_back(std::move(alert)); });
        root->setSize(400, 300);
    }
    ~ViewFixture() override
    {
        view.reset();
        builder.reset();
        root.reset();
    }

    std::string Res() const { return (folder.Path() / "res").string() + "/"; }
    bool Build(const std::string& text)
    {
        folder.WriteText("res/gui.xml", text);
        builder = std::make_unique<FakeEditorBuilder>();
        const bool built = builder->BuildUI(*root, Res() + "gui.xml", "", "", false);
        return built;
    }
    void MakeView(bool buildSucceeded = true)
    {
        view = std::make_unique<CountingBaseView>(builder.get(), root.get(), buildSucceeded);
        view->setSize(root->getWidth(), root->getHeight());
        root->SetBaseView(view.get());
    }

    Quorvel::test::TempFolder folder;
    std::vector<BuildErrorAlert> alerts;
    std::unique_ptr<ViewComp> root;
    std::unique_ptr<FakeEditorBuilder> builder;
    std::unique_ptr<CountingBaseView> view;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
