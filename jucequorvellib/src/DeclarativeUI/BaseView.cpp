#include "jucequorvellib/src/DeclarativeUI/BaseView.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucequorvellib/src/DeclarativeUI/EditorUIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/ViewComp.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

void BaseView::RebuildHelper::timerCallback() { mOwner.RunRebuild(); }

BaseView::BaseView(EditorUIBuilder* builder, ViewComp* view, bool buildSucceeded)
    : SmartComponent(kComponentName)
    , mViewComp(view)
    , mBuildSucceeded(buildSucceeded)
{
    SetBuilder(builder);
    CLog::Instance()->Log("gui", CLog::kNotice, "CTOR BaseView");
    mCopyList = ReadCopyListFile(Resources::Instance()->GetResourcesFolder());
}

BaseView::~BaseView()
{
    mRebuildHelper.reset();
    if (mViewComp != nullptr && mViewComp->GetAttachedBaseView() == this)
    {
        mViewComp->ReleaseOpenGLContext();
        mViewComp->SetBaseView(nullptr);
    }
    if (mBuilder != nullptr && mBuilder->GetBaseView() == this)
        mBuilder->SetBaseView(nullptr);
    CLog::Instance()->Log("gui", CLog::kNotice, "DTOR BaseView");
}

void BaseView::SetBuilder(EditorUIBuilder* builder)
{
    if (mBuilder != nullptr && mBuilder != builder && mBuilder->GetBaseView() == this)
        mBuilder->SetBaseView(nullptr);
    mBuilder = builder;
    if (mBuilder != nullptr)
        mBuilder->SetBaseView(this);
}

void BaseView::SetBuildSucceeded(bool succeeded)
{
    if (mBuildSucceeded == succeeded)
        return;
    mBuildSucceeded = succeeded;
    repaint();
}

std::vector<CopyFailure> BaseView::CopyXmlFiles()
{
    return CopyListedFiles(mCopyList, Resources::Instance()->GetResourcesFolder(), IsModeMarkerFilePresent("debug"));
}

void BaseView::StartRebuildTimer()
{
    if (mRebuildHelper == nullptr)
        mRebuildHelper = std::make_unique<RebuildHelper>(*this);
    mRebuildDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRebuildDelayMs);
    mRebuildHelper->startTimer(kRebuildDelayMs);
}

void BaseView::RunRebuild()
{
    const auto early = std::chrono::ceil<std::chrono::milliseconds>(mRebuildDue - std::chrono::steady_clock::now());
    if (early.count() > 0)
    {
        mRebuildHelper->startTimer(static_cast<int>(early.count()));
        return;
    }
    mRebuildHelper->stopTimer();
    if (mBuilder == nullptr)
    {
        Rebuild();
        return;
    }
    // The debug window watches the widgets that go now: it closes and comes back where it was.
    const std::optional<juce::Rectangle<int>> debugBounds = mBuilder->CloseDebugWindow();
    Rebuild();
    if (debugBounds && mBuilder != nullptr)
    {
        mBuilder->OpenDebugWindow(false);
        mBuilder->SetDebugWindowBounds(*debugBounds);
        if (isShowing())
            grabKeyboardFocus();
    }
}

bool BaseView::IsAwaitingFirstFrame() const { return mViewComp == nullptr || !mViewComp->IsFrameRendered(); }

void BaseView::PaintDebugOverlay(juce::Graphics& g)
{
    SmartComponent::PaintDebugOverlay(g);
    if (mBuildSucceeded)
        return;
    const int w = getWidth(), h = getHeight();
    g.fillAll(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x80)));
    const juce::Rectangle<int> box(w / 4, h / 4, w / 2, h / 2);
    g.setColour(juce::Colours::black);
    g.fillRect(box);
    g.setColour(juce::Colours::white);
    g.drawRect(box.toFloat(), 1.0f);
    g.drawText("Unexpected error on gui loading", juce::Rectangle<int>(w / 4, h / 4, w / 2, h / 8),
               juce::Justification::centred, false);
    const std::string message = mBuilder != nullptr ? mBuilder->GetErrorText() : std::string("Unknown error");
    juce::AttributedString text;
    text.setJustification(juce::Justification::topLeft);
    text.append(juce::String::fromUTF8(message.c_str()), g.getCurrentFont(), juce::Colours::white);
    juce::TextLayout layout;
    const float maxWidth = static_cast<float>(w / 2 - w / 8);
    layout.createLayout(text, maxWidth);
    // The first baseline sits at h/4 + h/8.
    const float top = static_cast<float>(h / 4 + h / 8) - g.getCurrentFont().getAscent();
    layout.draw(g, juce::Rectangle<float>(static_cast<float>(w / 4 + w / 16), top, maxWidth,
                                          static_cast<float>(h) - top));
}

void BaseView::RefreshChildren()
{
    SmartComponent::RefreshChildren();
    if (mBuilder != nullptr)
    {
        mBuilder->UpdateImageSetForScreen();
        if (mViewComp != nullptr)
            mViewComp->RefreshChildren();
    }
    RepaintPaintingBounds();
}

void RequestRebuild(BaseView& view)
{
    view.CopyXmlFiles();
    if (ViewComp* root = view.GetViewComp())
        root->GetGuiWillRebuildSignal()();
    view.StartRebuildTimer();
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
