#pragma once

#include "basictools/CLog.h"
#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IControlledComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/graphics/ADrawable.h"
#include "jucequorvellib/src/graphics/ComponentFXStack.h"
#include "jucequorvellib/src/graphics/IComponentFX.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

class BaseLookAndFeel;
class IAccessibilityLayer;

namespace DeclarativeUI {
class BuildContext;
class QuorvelContext;
} // namespace DeclarativeUI

// A widget's flex-item settings, read by flex containers; -1 means not given.
struct FlexItemSettings
{
    int alignSelf = 0;
    int order = 0;
    int flex = -1;
    int minWidth = 0;
    int maxWidth = -1;
    int minHeight = 0;
    int maxHeight = -1;
    int marginLeft = -1;
    int marginRight = -1;
    int marginTop = -1;
    int marginBottom = -1;
    bool forceScaleResize = true;
};

namespace SmartComponentDetail {

// The image table of a component, as attribute maps reach it by name: the path stored, or empty.
class ImageTable : public ImageAttributeHolder
{
public:
    std::string GetImageAttribute(std::string_view name) const final;
    void SetImageAttribute(std::string_view name, const std::string& text) final;

protected:
    // The component's own setter (resolves and loads the image).
    virtual bool StoreImageAttribute(const std::string& name, const std::string& path) = 0;

    std::unordered_map<std::string, std::string> mImages;
};

} // namespace SmartComponentDetail

// The base of every widget of the editor. On top of a JUCE component it is the component's main
// drawable (with a hover and a disabled drawable inheriting from it, plus extra drawables), owns
// its named children (remembered relative to its size so that they follow resizes), tells its
// listeners of its events, keeps its image attributes, and is a registry of named signals and
// slots that actions connect by name; the built-in ones are created on first request.
//
// JUCE lacks some hooks this needs; they are virtuals here and free functions below for plain
// components: whether a component is drawn through OpenGL, its painting bounds (effects may paint
// outside its bounds: the smart parent paints its children's outside effects), the path its
// children are clipped to (an image effect on the clipping components only) and the snapshot
// refresh. Message thread only, except the OpenGL rendering calls.
class SmartComponent : public juce::Component,
                       public ADrawable,
                       public IDrawable::RepaintHandler,
                       public Slots,
                       public Signals,
                       public ComponentFXOwner,
                       public SmartComponentDetail::ImageTable,
                       public DeclarativeUI::IControlledComponent
{
public:
    using XmlNode = rapidxml::xml_node<char>;
    using BuildContext = DeclarativeUI::BuildContext;
    using QuorvelContext = DeclarativeUI::QuorvelContext;

    // The built-in named signals, created on the first request of their names.
    enum class BuiltInSignal : int
    {
        ComponentChanged,
        MouseDown,
        MouseDownVoid,
        MouseUpVoid,
        MouseClick,
        MouseDoubleClickVoid,
        MouseHover,
        IsVisible,
        IsNotVisible,
        SwitchToVisible,
        SwitchToNotVisible,
        HeightChanged,
        WidthChanged,
        ComponentDraggedY,
        TextChanged,
        TextChangedVoid,
        VisibilityChanged,
        IsShown,
        EnablementChanged,
        NewTooltipMessage,
        Count
    };
    static constexpr std::size_t kBuiltInSignalCount = static_cast<std::size_t>(BuiltInSignal::Count);

    // One owned named child with its placement relative to this component.
    struct NamedChild
    {
        std::string name;
        std::unique_ptr<SmartComponent> child;
        double relativeX = 0, relativeY = 0, relativeW = 0, relativeH = 0;
        double unscaledX = 0, unscaledY = 0, unscaledW = 0, unscaledH = 0;
    };

    static constexpr const char* kNoImage = "NO_IMAGE";
    static constexpr std::int32_t kUnsetPopupPosition = INT_MAX;

    explicit SmartComponent(const std::string& name);
    ~SmartComponent() override;
    SmartComponent(const SmartComponent&) = delete;
    SmartComponent& operator=(const SmartComponent&) = delete;

    // ---- JUCE handlers (input and visibility) -------------------------------------------------
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    // Asks the listeners first; any false answer vetoes the change. The visibility signals are
    // emitted either way.
    void setVisible(bool shouldBeVisible) override;

    // ---- The extra component hooks --------------------------------------------------------------
    // In snapshot mode, or drawn by an OpenGL-rendering ancestor.
    virtual bool IsRenderedThroughOpenGL() const;
    // The area the component paints, in its parent's coordinates: its bounds, extended by the
    // painting-bounds ratios and united with its effects' areas.
    virtual juce::Rectangle<int> GetPaintingBounds() const;
    // The path the children are clipped to after the component painted itself; none by default.
    virtual std::optional<juce::Path> GetChildrenClipPath() const;

    void enablementChanged() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    // Renders stale snapshots again; otherwise asks every visible child.
    virtual void RefreshSnapshot();
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    void moved() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // ---- Own virtual operations ---------------------------------------------------------------
    // OpenGL: draws the component and its children into the render context at an offset (render
    // thread, context current).
    virtual void RenderWithinParentContext(juce::Point<int> offset);
    // Called once the element's children are built.
    virtual void UpdateAfterChildrenLoading() {}
    // Called on every component once the whole GUI is built.
    virtual void InitAfterAllGUILoaded(BuildContext& context) { (void)context; }
    virtual void RebuildContent() {}
    virtual void PaintContent(juce::Graphics& g);
    // Derived widgets call it after their own content: the disabled overlay.
    virtual void PaintDisabledOverlay(juce::Graphics& g);
    virtual void PaintDebugOverlay(juce::Graphics& g);
    // Called by paint just before PaintContent.
    virtual void PrepareForPaint() {}
    // OpenGL-drawn widgets draw here, on the rendering thread.
    virtual void RenderOpenGLWithinParentContext() {}
    virtual void OpenGLContextCreated();
    virtual void OpenGLContextClosing();
    virtual bool UsesOpenGLRendering() const { return mUsesOpenGLRendering; }
    // Takes the render context of the nearest smart ancestor.
    virtual void InitRenderContext();
    virtual void UpdateRenderContextFlags();
    // Gives the context to the main drawable, its parts and every extra drawable.
    void SetRenderContext(DrawableRenderContext* context) override;
    virtual void UpdateDrawablesBounds();
    virtual void UpdateLayout();
    virtual void RefreshChildren();
    virtual void SetSize(int width, int height);
    virtual void SetHeight(int height);
    virtual void SetWidth(int width);
    // The user-area height of the display holding the component less its y; INT_MAX without display.
    virtual std::int32_t GetSpaceBelowOnScreen() const;
    float GetScale() const override;
    virtual juce::Rectangle<int> GetScaledBounds() const;
    virtual void UpdateOnColorChanged() {}
    virtual void OpenComponent() { setVisible(true); }
    virtual void CloseComponent() { setVisible(false); }
    // Opens for n >= 1, else closes.
    virtual void OpenOrClose(int n);
    // Closes for n > 0, else opens.
    virtual void CloseOrOpen(int n);
    // The disabled drawable when disabled in the hierarchy, else the hover drawable when hovered,
    // else the main drawable.
    virtual ADrawable& GetCurrentDrawable();
    const ADrawable& GetCurrentDrawable() const { return const_cast<SmartComponent*>(this)->GetCurrentDrawable(); }
    virtual std::string GetCurrentImageKey() const;
    void RepaintDrawable(IDrawable& drawable) override;
    virtual juce::Path GetCurrentShapePath() const;
    virtual juce::Path GetCurrentInnerShapePath() const;
    virtual void SetUrl(const std::string& url);
    // Sets the main drawable's text when it differs: emits the text signals, fits the size to the
    // text when asked, repaints.
    void SetText(std::string_view text) override;
    virtual bool ShouldSaveBounds() const { return mShouldSaveBounds; }
    virtual void SetShouldSaveBounds(bool save) { mShouldSaveBounds = save; }
    // Tells the listeners and the visible named children; emits "IsShown".
    virtual void NotifyLayoutChange(bool showing);
    virtual void SetAlpha(float alpha, bool includeNamedChildren);
    virtual void SetClickOnReturnKey(bool click) { mClickOnReturnKey = click; }
    virtual void SetComponentImage(const juce::Image& image);
    // The mouse is over the component itself (children excluded), or the hover is forced.
    bool IsHovered() const override;
    virtual void AddNamedChild(std::unique_ptr<SmartComponent> child);
    virtual std::unique_ptr<SmartComponent> ReleaseChild(const std::string& name);
    virtual void RemoveChild(SmartComponent* component);
    virtual void DeleteChild(SmartComponent* component);
    virtual void DeleteAllChildren();
    // Draws through OpenGL itself, or has a visible named child that needs it.
    virtual bool NeedsOpenGLRendering() const;
    virtual void SetSizeFromImage(const std::string& attributeName);
    virtual std::pair<std::int32_t, std::int32_t> GetPopupPosition() const { return mPopupPosition; }
    virtual void SetAccessibilityTexts(const std::string& title, const std::string& description,
                                       const std::string& help, bool notify);
    // The map "smartcomponent": the drawable's attributes, their "hover-" and "disable-" forms
    // and the component's own.
    const AttributesMap& GetAttributesMap() const override;
    static const AttributesMap& SmartComponentMap();
    // The widget's own attributes from its element (derived widgets).
    virtual void SetWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, BuildContext& context);
    // Flex containers answer true: their children read their flex-item attributes.
    virtual bool IsFlexContainer() const { return false; }

    // ---- Named signals and slots ----------------------------------------------------------------
    bool RegisterSignalImpl(std::string_view name) override;
    bool RegisterSlotImpl(std::string_view name) override;
    // The attribute setter slots: "SetAttributeInt/Double/Str/Color" and "Set" + attribute name
    // in camel case.
    bool RegisterSetAttributeSlot(std::string_view name);
    void SetRegistrationListener(IRegisterSignalSlotListener* listener) override { mRegistrationListener = listener; }
    IRegisterSignalSlotListener* GetRegistrationListener() const { return mRegistrationListener; }
    // The built-in signal when someone asked for it; null otherwise.
    bool HasBuiltInSignal(BuiltInSignal which) const;

    // IControlledComponent
    std::string GetComponentName() const override { return getName().toStdString(); }
    Signals& GetSignalRegistry() override { return *this; }
    Slots& GetSlotRegistry() override { return *this; }
    SmartComponent* GetSmartComponent() override { return this; }

    // ComponentFXOwner: the current drawable's outlines.
    ComponentShape GetShape() const override;
    ComponentShape GetInnerShape() const override;
    std::unique_ptr<ComponentFXStack>& GetFXStack() override { return mFXStack; }

    // ---- Listeners ------------------------------------------------------------------------------
    void AddListener(ISmartComponentListener* listener);
    void RemoveListener(ISmartComponentListener* listener);
    const std::set<ISmartComponentListener*>& GetListeners() const { return mListeners; }

    // ---- Named children -------------------------------------------------------------------------
    SmartComponent* FindChild(const std::string& name, bool recursive = false);
    // Throws CException (the message, or "[SmartComponent] Mandatory child <name> not found").
    SmartComponent* GetRequiredChild(const std::string& name, bool recursive, const std::string& message = {});
    std::unique_ptr<SmartComponent> ExtractChild(const std::string& name, bool recursive);
    const std::vector<NamedChild>& GetNamedChildren() const { return mNamedChildren; }
    std::vector<NamedChild>& GetNamedChildren() { return mNamedChildren; }
    const std::string& GetLastAddedChildName() const { return mLastAddedChildName; }

    // ---- Images ---------------------------------------------------------------------------------
    // "NO_IMAGE" is stored as it is; any other path is resolved and located by the image manager.
    bool SetImageAttribute(const std::string& name, const std::string& path, bool load);
    // Located and loaded as an image strip too.
    bool LoadImageAttribute(const std::string& name, const std::string& path);
    juce::Image GetImageAttribute(const std::string& name) const;
    bool GetImageAttributeSize(const std::string& name, int& width, int& height) const;
    bool GetImageAttributeFrameSize(const std::string& name, int index, int& width, int& height) const;
    juce::Image GetImageAttributeFrame(const std::string& name, int index) const;
    // Frame `index` (from 1) of the image strip stored under the name.
    juce::Image GetImageAttributeScaled(const std::string& name, int index) const { return GetImageAttributeFrame(name, index); }
    std::string GetDefaultImagePath() const;
    // The stored path ("NO_IMAGE" included); empty when the name is absent.
    std::string GetImagePath(const std::string& name) const;
    void RemoveImageAttribute(const std::string& name) { mImages.erase(name); }
    const std::unordered_map<std::string, std::string>& GetImageTable() const { return mImages; }

    // ---- Layout, text, mouse --------------------------------------------------------------------
    void SetRotation(float degrees);
    float GetRotation() const { return mRotation; }
    void FitWidthToText();
    void FitHeightToText(const std::string& text, int extra);
    void UpdateRelativeBoundsInParent();
    void SetForcedHover(bool hover, const juce::MouseEvent* event = nullptr);
    // Ends the event source's unbounded movement and puts the cursor back.
    void RestoreMousePosition(const juce::MouseEvent& event, juce::Point<int> screenPoint, bool useGivenPoint);
    std::string DescribeForLog(int x, int y) const;
    void LogMouseEvent(const std::string& eventName, const juce::MouseEvent& event) const;
    void TriggerOpenGLRepaint();
    // The component with OpenGL content included, into a new image; the empty image without display.
    juce::Image RenderToImage();
    // Repaints the painting bounds (through the parent when they reach outside the component).
    void RepaintPaintingBounds();
    // True when this component or an ancestor is disabled.
    bool IsDisabledInHierarchy() const;

    // Clips the children to the current drawable's outline (inside the border when asked).
    void SetClipChildren(bool clip, bool insideBorders);
    // Widgets that override GetChildrenClipPath switch the clipping on here.
    void SetChildrenClipEffectEnabled(bool enabled);
    // A component paints its own outside effects only at the top of a smart tree; below, its smart
    // parent paints them (JUCE clips a child to its bounds and skips it when they miss the dirty area).
    bool PaintsOwnOutsideEffects() const;

    // JUCE keeps its repaint-on-mouse-activity flag to itself: the component mirrors it.
    void SetRepaintOnMouseActivity(bool repaint)
    {
        mRepaintOnMouseActivity = repaint;
        setRepaintsOnMouseActivity(repaint);
    }
    bool IsRepaintingOnMouseActivity() const { return mRepaintOnMouseActivity; }

    // ---- Render context -------------------------------------------------------------------------
    QuorvelContext* GetRenderContext() const { return mRenderContext; }

    // ---- Settings read by widgets, actions and the builder ---------------------------------------
    int GetResizeMode() const { return mResizeMode; }
    void SetResizeMode(int mode) { mResizeMode = mode; }
    bool GetRequestedVisible() const { return mRequestedVisible; }
    bool IsClickOnMouseDown() const { return mClickOnMouseDown; }
    void SetClickOnMouseDown(bool click) { mClickOnMouseDown = click; }
    void SetAccessibilityLayer(IAccessibilityLayer* layer) { mAccessibilityLayer = layer; }
    IAccessibilityLayer* GetAccessibilityLayer() const { return mAccessibilityLayer; }
    ADrawable& GetMainDrawable() { return *this; }
    const ADrawable& GetMainDrawable() const { return *this; }
    ADrawable& GetHoverDrawable() { return mHoverDrawable; }
    ADrawable& GetDisabledDrawable() { return mDisabledDrawable; }
    std::vector<std::unique_ptr<IDrawable>>& GetExtraDrawables() { return mExtraDrawables; }
    void SetSnapshotMode(bool on, bool stale)
    {
        mSnapshotMode = on;
        mSnapshotStale = stale;
    }
    bool IsSnapshotMode() const { return mSnapshotMode; }
    bool IsSnapshotStale() const { return mSnapshotStale; }
    const juce::Image& GetSnapshotImage() const { return mSnapshotImage; }
    void SetOwnLookAndFeel(std::unique_ptr<BaseLookAndFeel> lookAndFeel);
    BaseLookAndFeel* GetOwnLookAndFeel() const { return mLookAndFeel.get(); }
    // The host-cursor flag of the process (latched at the first common-attribute load).
    static bool UsesHostCursor();
    static void LatchHostCursor(bool hostCursor);

    // ---- Fields ---------------------------------------------------------------------------------
    bool mDebugHighlight = false;
    FlexItemSettings mFlexItem;
    IAccessibilityLayer* mAccessibilityLayer = nullptr;
    std::unique_ptr<ComponentFXStack> mFXStack;
    juce::Rectangle<float> mExcludedRegion;
    std::array<double, 4> mPaintingBoundsRatios{0, 0, 0, 0};
    juce::Rectangle<int> mXmlBounds;
    bool mSnapshotMode = false;
    bool mSnapshotStale = false;
    bool mRenderedByAncestor = false;
    juce::Image mSnapshotImage;
    juce::Image mComponentImage;
    ADrawable mHoverDrawable;
    ADrawable mDisabledDrawable;
    juce::Colour mDisabledColour = juce::Colour(0xff555555).withAlpha(static_cast<juce::uint8>(0xd4));
    juce::Colour mOpenGLOverlayColour = juce::Colour(0x00ffffffu);
    std::string mUrl;
    bool mNoise = false;
    float mNoiseAlpha = 1.f;
    float mRotation = 0.f;
    bool mCheckBounds = true;
    bool mShouldSaveBounds = true;
    bool mUsesOpenGLRendering = false;
    bool mForcedHover = false;
    bool mRequestedVisible = true;
    bool mReactToMouseWhenDisabled = false;
    bool mAlphaHitTest = true;
    float mAlphaHitTestThreshold = 64.f / 255.f;
    bool mBgImageCorners = false;
    float mBgImageMarginX = 0.f;
    float mBgImageMarginY = 0.f;
    bool mClipChildren = false;
    bool mClipInsideBorders = false;
    bool mFitHeightToText = false;
    bool mFitWidthToText = false;
    std::int32_t mFitToTextPadding = 0;
    bool mInspected = false;
    bool mSelectedInWidgetEditor = false;
    std::pair<std::int32_t, std::int32_t> mPopupPosition{kUnsetPopupPosition, kUnsetPopupPosition};
    std::int32_t mTooltipOffsetXLeft = 0;
    std::int32_t mTooltipOffsetX = 0;
    std::int32_t mTooltipOffsetY = 0;
    bool mTooltipOnLeft = false;
    std::int32_t mTooltipDelayMs = 350;
    juce::Component* mTooltipContainer = nullptr;
    bool mTooltipDisplayOnlyParamName = false;
    std::string mTooltip;
    std::unique_ptr<BaseLookAndFeel> mLookAndFeel;
    std::vector<std::unique_ptr<IDrawable>> mExtraDrawables;
    bool mClickOnReturnKey = true;
    bool mClickOnMouseDown = false;
    std::int32_t mResizeMode = 1;

protected:
    // Emit a built-in signal when it exists (derived widgets emit "ComponentChanged" and
    // "NewTooltipMessage" themselves).
    void EmitVoid(BuiltInSignal which);
    void EmitInt(BuiltInSignal which, int value);
    void EmitString(BuiltInSignal which, const std::string& value);

    // Calls `f` on every listener registered now that is still registered when its turn comes:
    // a listener may add, remove or destroy listeners during a notification.
    template <class F>
    void ForEachListener(F&& f);
    // Runs a slot body, catching what it throws before it reaches JUCE's event loop.
    template <class F>
    void RunGuarded(const char* slotName, F&& f);

    bool StoreImageAttribute(const std::string& name, const std::string& path) override;

private:
    friend class ISmartComponentListener;
    struct BuiltInSignals;
    class ChildrenClipEffect;

    void PaintChildrenEffects(juce::Graphics& g, int layer);
    void ApplyExcludedRegion(juce::Graphics& g) const;
    void PaintBackgroundImage(juce::Graphics& g, ADrawable& drawable);
    bool RegisterBuiltInSlot(std::string_view name);
    void UpdateChildrenClipEffect();
    void RenderOpenGLInto(juce::Graphics& g, bool background);

    std::unique_ptr<BuiltInSignals> mSignals;
    std::set<ISmartComponentListener*> mListeners;
    IRegisterSignalSlotListener* mRegistrationListener = nullptr;
    std::vector<NamedChild> mNamedChildren;
    std::string mLastAddedChildName;
    QuorvelContext* mRenderContext = nullptr;
    std::unique_ptr<juce::ImageEffectFilter> mChildrenClipEffect;
    // Set while the clip effect repaints the component's own look without children and their effects.
    bool mPaintingOwnLookOnly = false;
    bool mRepaintOnMouseActivity = false;
};

template <class F>
void SmartComponent::ForEachListener(F&& f)
{
    if (mListeners.empty())
        return;
    const std::vector<ISmartComponentListener*> snapshot(mListeners.begin(), mListeners.end());
    for (ISmartComponentListener* listener : snapshot)
        if (mListeners.count(listener) != 0)
            f(*listener);
}

template <class F>
void SmartComponent::RunGuarded(const char* slotName, F&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("gui", CLog::kError, "[SmartComponent] ", slotName, " failed on component ",
                              getName().toStdString(), ": ", e.what());
    }
}

// ---- The hooks for any component ------------------------------------------------------------
// The nearest smart component at or above `component`; null when there is none.
SmartComponent* FindSmartAncestorOrSelf(juce::Component* component);
// The component's own answer when it is smart; otherwise its parent's, false at the top.
bool IsRenderedThroughOpenGL(const juce::Component& component);
// The component's painting bounds when it is smart, else its bounds.
juce::Rectangle<int> GetPaintingBounds(const juce::Component& component);
// Refreshes snapshots below the component.
void RefreshSnapshot(juce::Component& component);

namespace DeclarativeUI {
using JuceQuorvelLib::ISmartComponentListener;
using JuceQuorvelLib::SmartComponent;
} // namespace DeclarativeUI

} // namespace Quorvel::JuceQuorvelLib
