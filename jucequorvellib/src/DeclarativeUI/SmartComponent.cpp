#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponentSignals.h"
#include "jucequorvellib/src/LookAndFeel/BaseLookAndFeel.h"
#include "jucequorvellib/src/LookAndFeel/QuorvelImageManager.h"
#include "jucequorvellib/src/LookAndFeel/SmartComponentAH.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

// Latched once per process at the first common-attribute load.
std::optional<bool>& HostCursorFlag()
{
    static std::optional<bool> flag;
    return flag;
}

juce::String ToJuce(const std::string& text)
{
    return juce::String::fromUTF8(text.c_str(), static_cast<int>(text.size()));
}

// The nearest smart component strictly above `component`.
SmartComponent* SmartAncestorOf(const juce::Component* component)
{
    for (juce::Component* p = component->getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(p))
            return smart;
    return nullptr;
}

} // namespace

// ---- Image table as the attribute maps see it --------------------------------------------------

namespace SmartComponentDetail {

std::string ImageTable::GetImageAttribute(std::string_view name) const
{
    const auto found = mImages.find(std::string(name));
    return found == mImages.end() ? std::string() : found->second;
}

void ImageTable::SetImageAttribute(std::string_view name, const std::string& text)
{
    StoreImageAttribute(std::string(name), text);
}

} // namespace SmartComponentDetail

// ---- Listener base ----------------------------------------------------------------------------

ISmartComponentListener::~ISmartComponentListener()
{
    mBeingDestroyed = true;
    const std::vector<SmartComponent*> components(mComponents.begin(), mComponents.end());
    for (SmartComponent* component : components)
        component->RemoveListener(this);
    mComponents.clear();
}

void ISmartComponentListener::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onSmartComponentDoubleClicked(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onSmartComponentMouseDown(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onSmartComponentMouseMove(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onSmartComponentFocusGained(SmartComponent*) {}
void ISmartComponentListener::onSmartComponentFocusLost(SmartComponent*) {}
void ISmartComponentListener::onSmartComponentStateChanged(SmartComponent*) {}
void ISmartComponentListener::onSmartComponentEditCancelled(SmartComponent*) {}
void ISmartComponentListener::onSmartComponentEditEnded(SmartComponent*, bool) {}
void ISmartComponentListener::onSmartComponentReturnKey(SmartComponent*) {}
bool ISmartComponentListener::onSmartComponentEscapeKey(SmartComponent*)
{
    return false;
}
bool ISmartComponentListener::onSmartComponentArrowKey(SmartComponent*, bool)
{
    return false;
}
void ISmartComponentListener::onSmartComponentResized(SmartComponent*) {}
void ISmartComponentListener::onSmartComponentReserved(SmartComponent*) {}
void ISmartComponentListener::onSmartComponentMoved(SmartComponent*) {}
bool ISmartComponentListener::onSmartComponentVisibilityChanged(SmartComponent*, bool)
{
    return true;
}
void ISmartComponentListener::onSmartComponentLayoutChanged(SmartComponent*, bool) {}
void ISmartComponentListener::onSmartComponentDestroyed(SmartComponent*) {}
void ISmartComponentListener::onAllGUILoaded() {}

// ---- Construction -----------------------------------------------------------------------------

SmartComponent::SmartComponent(const std::string& name)
    : juce::Component(ToJuce(name)), ADrawable(name), mSignals(std::make_unique<BuiltInSignals>())
{
    SetRepaintOnMouseActivity(false);
    mHoverDrawable.SetParent(static_cast<ADrawable*>(this));
    mDisabledDrawable.SetParent(static_cast<ADrawable*>(this));
    ADrawable::SetRepaintHandler(this);
    mHoverDrawable.SetRepaintHandler(this);
    mDisabledDrawable.SetRepaintHandler(this);
}

SmartComponent::~SmartComponent()
{
    const std::vector<ISmartComponentListener*> listeners(mListeners.begin(), mListeners.end());
    for (ISmartComponentListener* listener : listeners)
    {
        if (mListeners.count(listener) == 0)
            continue;
        listener->onSmartComponentDestroyed(this);
        if (!listener->mBeingDestroyed)
            listener->mComponents.erase(this);
    }
    mListeners.clear();
    if (mLookAndFeel != nullptr)
        setLookAndFeel(nullptr);
    mRegistrationListener = nullptr;
    setComponentEffect(nullptr);
    mChildrenClipEffect.reset();
    // The slots of connections that other components made to this one die with the registry;
    // the built-in signals go first so that nothing emits into a half-destroyed component.
    mSignals.reset();
    while (!mNamedChildren.empty())
        mNamedChildren.pop_back();
    mExtraDrawables.clear();
    mFXStack.reset();
}

// ---- Listeners --------------------------------------------------------------------------------

void SmartComponent::AddListener(ISmartComponentListener* listener)
{
    if (listener == nullptr)
        return;
    CLog::Instance()->Log("gui", CLog::kDebug, "Add Listeners for widget ", getName().toStdString(), " : ",
                          listener->mName);
    listener->mComponents.insert(this);
    mListeners.insert(listener);
}

void SmartComponent::RemoveListener(ISmartComponentListener* listener)
{
    if (listener == nullptr)
        return;
    if (mListeners.count(listener) != 0)
    {
        CLog::Instance()->Log("gui", CLog::kDebug, "Remove Listeners for widget ", getName().toStdString(), " : ",
                              listener->mName);
        mListeners.erase(listener);
    }
    if (!listener->mBeingDestroyed)
        listener->mComponents.erase(this);
}

// ---- Named children ---------------------------------------------------------------------------

void SmartComponent::AddNamedChild(std::unique_ptr<SmartComponent> child)
{
    if (child == nullptr)
        return;
    NamedChild record;
    record.name = child->getName().toStdString();
    const auto b = child->getBounds();
    const float invW = getWidth() != 0 ? 1.f / static_cast<float>(getWidth()) : 0.f;
    const float invH = getHeight() != 0 ? 1.f / static_cast<float>(getHeight()) : 0.f;
    record.relativeX = static_cast<float>(b.getX()) * invW;
    record.relativeY = static_cast<float>(b.getY()) * invH;
    record.relativeW = static_cast<float>(b.getWidth()) * invW;
    record.relativeH = static_cast<float>(b.getHeight()) * invH;
    record.unscaledX = b.getX();
    record.unscaledY = b.getY();
    record.unscaledW = b.getWidth();
    record.unscaledH = b.getHeight();
    record.child = std::move(child);
    mLastAddedChildName = record.name;
    mNamedChildren.push_back(std::move(record));
}

namespace {

SmartComponent* FindChildIn(std::vector<SmartComponent::NamedChild>& children, const std::string& name, bool recursive,
                            std::vector<SmartComponent::NamedChild>** holder, std::size_t* index,
                            SmartComponent** owner, SmartComponent* self)
{
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i].name == name)
        {
            if (holder != nullptr)
            {
                *holder = &children;
                *index = i;
                *owner = self;
            }
            return children[i].child.get();
        }
    if (!recursive)
        return nullptr;
    for (auto& record : children)
        if (record.child != nullptr)
            if (auto* found = FindChildIn(record.child->GetNamedChildren(), name, true, holder, index, owner,
                                          record.child.get()))
                return found;
    return nullptr;
}

} // namespace

SmartComponent* SmartComponent::FindChild(const std::string& name, bool recursive)
{
    if (auto* found = FindChildIn(mNamedChildren, name, recursive, nullptr, nullptr, nullptr, this))
        return found;
    CLog::Instance()->Log("gui", CLog::kInfo, "Child ", name, " not found for component ", getName().toStdString(),
                          " - recursive search : ", recursive);
    return nullptr;
}

SmartComponent* SmartComponent::GetRequiredChild(const std::string& name, bool recursive, const std::string& message)
{
    if (auto* found = FindChild(name, recursive))
        return found;
    throw CException(message.empty() ? "[SmartComponent] Mandatory child " + name + " not found" : message,
                     "GetRequiredChild", 991);
}

std::unique_ptr<SmartComponent> SmartComponent::ExtractChild(const std::string& name, bool recursive)
{
    std::vector<NamedChild>* holder = nullptr;
    std::size_t index = 0;
    SmartComponent* owner = nullptr;
    if (FindChildIn(mNamedChildren, name, recursive, &holder, &index, &owner, this) == nullptr)
    {
        CLog::Instance()->Log("gui", CLog::kInfo, "Child ", name, " not found for component ",
                              getName().toStdString(), " - recursive search : ", recursive);
        return nullptr;
    }
    std::unique_ptr<SmartComponent> child = std::move((*holder)[index].child);
    holder->erase(holder->begin() + static_cast<std::ptrdiff_t>(index));
    if (child != nullptr && child->getParentComponent() == owner)
        owner->removeChildComponent(child.get());
    return child;
}

std::unique_ptr<SmartComponent> SmartComponent::ReleaseChild(const std::string& name)
{
    for (auto it = mNamedChildren.begin(); it != mNamedChildren.end(); ++it)
        if (it->name == name)
        {
            std::unique_ptr<SmartComponent> child = std::move(it->child);
            mNamedChildren.erase(it);
            return child;
        }
    return nullptr;
}

void SmartComponent::RemoveChild(SmartComponent* component)
{
    for (auto it = mNamedChildren.begin(); it != mNamedChildren.end(); ++it)
        if (it->child.get() == component)
        {
            (void)it->child.release();
            mNamedChildren.erase(it);
            return;
        }
}

void SmartComponent::DeleteChild(SmartComponent* component)
{
    for (auto it = mNamedChildren.begin(); it != mNamedChildren.end(); ++it)
        if (it->child.get() == component)
        {
            std::unique_ptr<SmartComponent> doomed = std::move(it->child);
            mNamedChildren.erase(it);
            return;
        }
}

void SmartComponent::DeleteAllChildren()
{
    while (!mNamedChildren.empty())
        mNamedChildren.pop_back();
}

void SmartComponent::RefreshChildren()
{
    for (auto& record : mNamedChildren)
        if (record.child != nullptr)
            record.child->RefreshChildren();
}

// ---- Images -----------------------------------------------------------------------------------

bool SmartComponent::SetImageAttribute(const std::string& name, const std::string& path, bool load)
{
    if (path.empty())
        return false;
    if (path == kNoImage)
    {
        mImages[name] = path;
        return true;
    }
    std::string resolved;
    const bool found = QuorvelImageManager::Instance()->LoadImage(path, resolved, false, load);
    if (found)
        mImages[name] = resolved;
    return found;
}

bool SmartComponent::StoreImageAttribute(const std::string& name, const std::string& path)
{
    return SetImageAttribute(name, path, true);
}

bool SmartComponent::LoadImageAttribute(const std::string& name, const std::string& path)
{
    if (path.empty())
        return false;
    auto* manager = QuorvelImageManager::Instance();
    std::string resolved;
    if (!manager->LoadImage(path, resolved, false, true))
        return false;
    std::string stripPath;
    manager->LoadImage(path, stripPath, true, false);
    mImages[name] = resolved;
    return true;
}

std::string SmartComponent::GetImagePath(const std::string& name) const
{
    const auto found = mImages.find(name);
    return found == mImages.end() ? std::string() : found->second;
}

juce::Image SmartComponent::GetImageAttribute(const std::string& name) const
{
    const std::string path = GetImagePath(name);
    if (path.empty() || path == kNoImage)
        return {};
    return QuorvelImageManager::Instance()->GetImage(path);
}

bool SmartComponent::GetImageAttributeSize(const std::string& name, int& width, int& height) const
{
    const std::string path = GetImagePath(name);
    if (path.empty() || path == kNoImage)
        return false;
    const auto size = QuorvelImageManager::Instance()->GetCachedImageSize(path);
    if (!size)
        return false;
    width = size->first;
    height = size->second;
    return true;
}

bool SmartComponent::GetImageAttributeFrameSize(const std::string& name, int index, int& width, int& height) const
{
    const std::string path = GetImagePath(name);
    if (path.empty() || path == kNoImage)
        return false;
    return QuorvelImageManager::Instance()->GetImageSize(path, index, width, height);
}

juce::Image SmartComponent::GetImageAttributeFrame(const std::string& name, int index) const
{
    const std::string path = GetImagePath(name);
    if (path.empty() || path == kNoImage)
        return {};
    return QuorvelImageManager::Instance()->GetImageFromStrip(path, index);
}

std::string SmartComponent::GetDefaultImagePath() const
{
    return GetImagePath("bg-image");
}

std::string SmartComponent::GetCurrentImageKey() const
{
    if (IsDisabledInHierarchy() && mImages.count("disable-bg-image") != 0)
        return "disable-bg-image";
    if (IsHovered() && mImages.count("bg-image-hover") != 0)
        return "bg-image-hover";
    return "bg-image";
}

void SmartComponent::SetSizeFromImage(const std::string& attributeName)
{
    int w = 0, h = 0;
    if (!GetImageAttributeSize(attributeName, w, h))
        return;
    setSize(getWidth() <= 0 ? w : getWidth(), getHeight() <= 0 ? h : getHeight());
}

void SmartComponent::SetComponentImage(const juce::Image& image)
{
    if (image == mComponentImage)
        return;
    mComponentImage = image;
}

// ---- State ------------------------------------------------------------------------------------

bool SmartComponent::IsDisabledInHierarchy() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return true;
    return false;
}

bool SmartComponent::IsHovered() const
{
    return mForcedHover || isMouseOver(false);
}

ADrawable& SmartComponent::GetCurrentDrawable()
{
    if (IsDisabledInHierarchy())
        return mDisabledDrawable;
    if (IsHovered())
        return mHoverDrawable;
    return *this;
}

juce::Path SmartComponent::GetCurrentShapePath() const
{
    const ADrawable& d = GetCurrentDrawable();
    return ComponentShape::ToPath(&d == static_cast<const ADrawable*>(this) ? GetShapePath() : d.GetShapePath());
}

juce::Path SmartComponent::GetCurrentInnerShapePath() const
{
    const ADrawable& d = GetCurrentDrawable();
    return ComponentShape::ToPath(&d == static_cast<const ADrawable*>(this) ? ADrawable::GetInnerShape()
                                                                             : d.GetInnerShape());
}

ComponentShape SmartComponent::GetShape() const
{
    const ADrawable& d = GetCurrentDrawable();
    return &d == static_cast<const ADrawable*>(this) ? GetShapePath() : d.GetShapePath();
}

ComponentShape SmartComponent::GetInnerShape() const
{
    const ADrawable& d = GetCurrentDrawable();
    return &d == static_cast<const ADrawable*>(this) ? ADrawable::GetInnerShape() : d.GetInnerShape();
}

void SmartComponent::SetUrl(const std::string& url)
{
    mUrl = url;
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

void SmartComponent::OpenOrClose(int n)
{
    if (n >= 1)
        OpenComponent();
    else
        CloseComponent();
}

void SmartComponent::CloseOrOpen(int n)
{
    if (n > 0)
        CloseComponent();
    else
        OpenComponent();
}

void SmartComponent::SetAlpha(float alpha, bool includeNamedChildren)
{
    const int opacity = std::clamp(static_cast<int>(std::nearbyint(alpha * 255.f)), 0, 255);
    const int transparency = 255 - opacity;
    const int current = 255 - static_cast<int>(std::lround(getAlpha() * 255.f));
    if (transparency != current)
        setAlpha(static_cast<float>(255 - transparency) / 255.f);
    if (includeNamedChildren)
        for (auto& record : mNamedChildren)
            if (record.child != nullptr)
                record.child->SetAlpha(alpha, true);
}

void SmartComponent::SetForcedHover(bool hover, const juce::MouseEvent* event)
{
    mForcedHover = hover;
    if (IsRepaintingOnMouseActivity())
        RepaintPaintingBounds();
    if (event != nullptr)
    {
        if (hover)
            mouseEnter(*event);
        else
            mouseExit(*event);
    }
}

void SmartComponent::SetAccessibilityTexts(const std::string& title, const std::string& description,
                                           const std::string& help, bool notify)
{
    setTitle(ToJuce(title));
    setDescription(ToJuce(description));
    setHelpText(ToJuce(help));
    if (notify)
        if (auto* handler = getAccessibilityHandler())
            handler->notifyAccessibilityEvent(juce::AccessibilityEvent::titleChanged);
}

std::unique_ptr<juce::AccessibilityHandler> SmartComponent::createAccessibilityHandler()
{
    return std::make_unique<SmartComponentAH>(*this, juce::AccessibilityRole::unspecified);
}

void SmartComponent::SetOwnLookAndFeel(std::unique_ptr<BaseLookAndFeel> lookAndFeel)
{
    setLookAndFeel(lookAndFeel.get());
    mLookAndFeel = std::move(lookAndFeel);
}

bool SmartComponent::UsesHostCursor()
{
    return HostCursorFlag().value_or(false);
}

void SmartComponent::LatchHostCursor(bool hostCursor)
{
    if (!HostCursorFlag().has_value())
        HostCursorFlag() = hostCursor;
}

// ---- Layout -----------------------------------------------------------------------------------

void SmartComponent::SetSize(int width, int height)
{
    setBounds(getX(), getY(), width, height);
}

void SmartComponent::SetHeight(int height)
{
    setBounds(getX(), getY(), getWidth(), height);
}

void SmartComponent::SetWidth(int width)
{
    setBounds(getX(), getY(), width, getHeight());
}

void SmartComponent::resized()
{
    UpdateLayout();
    ForEachListener([this](ISmartComponentListener& l) { l.onSmartComponentResized(this); });
}

void SmartComponent::moved()
{
    ForEachListener([this](ISmartComponentListener& l) { l.onSmartComponentMoved(this); });
}

void SmartComponent::UpdateLayout()
{
    const double pw = getWidth(), ph = getHeight();
    for (auto& record : mNamedChildren)
    {
        SmartComponent* child = record.child.get();
        if (child == nullptr)
            continue;
        const auto place = [child](double x, double y, double w, double h) {
            child->setBounds(static_cast<int>(x + 0.5), static_cast<int>(y + 0.5), static_cast<int>(w + 0.5),
                             static_cast<int>(h + 0.5));
        };
        switch (child->mResizeMode)
        {
            case 1:
                place(record.relativeX * pw, record.relativeY * ph, record.relativeW * pw, record.relativeH * ph);
                break;
            case 2:
            case 3: {
                const double f = child->mResizeMode == 2
                                     ? GetScale()
                                     : 0.5 * (mRenderContext != nullptr ? mRenderContext->mDesktopScale : 2.0f);
                place(record.unscaledX * f, record.unscaledY * f, record.unscaledW * f, record.unscaledH * f);
                break;
            }
            default:
                break;
        }
    }
    UpdateDrawablesBounds();
    SetRotation(mRotation);
    EmitInt(BuiltInSignal::HeightChanged, getHeight());
    EmitInt(BuiltInSignal::WidthChanged, getWidth());
}

void SmartComponent::UpdateDrawablesBounds()
{
    const juce::Rectangle<float> area(0.f, 0.f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
    ADrawable::SetBounds(area);
    for (auto& drawable : mExtraDrawables)
        drawable->SetBounds(area);
}

void SmartComponent::SetRotation(float degrees)
{
    mRotation = degrees;
    if (degrees != 0.f)
    {
        const float cx = static_cast<float>(getX() + getWidth() / 2);
        const float cy = static_cast<float>(getY() + getHeight() / 2);
        setTransform(juce::AffineTransform::rotation(degrees * 0.017453294f, cx, cy));
    }
    else if (isTransformed())
        setTransform(juce::AffineTransform());
}

void SmartComponent::UpdateRelativeBoundsInParent()
{
    SmartComponent* ancestor = SmartAncestorOf(this);
    if (ancestor == nullptr || ancestor->mNamedChildren.empty())
        return;
    juce::Rectangle<float> reference;
    for (const IDrawable* d = static_cast<const ADrawable*>(ancestor); d != nullptr; d = d->GetParent())
    {
        reference = d->GetDrawingRectangle();
        if (!reference.isEmpty())
            break;
    }
    const float invW = reference.getWidth() != 0 ? 1.f / reference.getWidth() : 0.f;
    const float invH = reference.getHeight() != 0 ? 1.f / reference.getHeight() : 0.f;
    const float s = ancestor->GetScale();
    for (auto& record : ancestor->mNamedChildren)
    {
        if (record.child.get() != this)
            continue;
        const auto b = getBounds();
        record.relativeX = static_cast<float>(b.getX()) * invW;
        record.relativeY = static_cast<float>(b.getY()) * invH;
        record.relativeW = static_cast<float>(b.getWidth()) * invW;
        record.relativeH = static_cast<float>(b.getHeight()) * invH;
        record.unscaledX = b.getX() / s;
        record.unscaledY = b.getY() / s;
        record.unscaledW = b.getWidth() / s;
        record.unscaledH = b.getHeight() / s;
    }
}

void SmartComponent::FitWidthToText()
{
    const TextDrawable& text = GetTextPart();
    const juce::Font font = text.GetFont();
    const juce::String spaced = " " + ToJuce(text.GetText()) + " ";
    const int w = static_cast<int>(std::ceil(font.getStringWidthFloat(spaced))) + 2 * mFitToTextPadding;
    // The parent's record follows the new width, so a later relayout keeps it.
    SetWidth(w);
    UpdateRelativeBoundsInParent();
}

void SmartComponent::FitHeightToText(const std::string& text, int extra)
{
    const TextDrawable& part = GetTextPart();
    float height = 0.f;
    if (!text.empty())
        height = part.GetTextBoundingBox(text, false).getHeight();
    else
        height = part.GetFont().getHeight();
    const int h = static_cast<int>(std::ceil(height)) + extra + 2 * mFitToTextPadding;
    SetHeight(h);
    UpdateRelativeBoundsInParent();
}

void SmartComponent::SetText(std::string_view text)
{
    if (GetText() == text)
        return;
    GetTextPart().SetText(text);
    EmitString(BuiltInSignal::TextChanged, GetText());
    EmitVoid(BuiltInSignal::TextChangedVoid);
    const TextDrawable::LayoutMode mode = GetTextPart().GetLayoutMode();
    if (mode == TextDrawable::MultiLine && mFitHeightToText)
        FitHeightToText(GetText(), 0);
    else if (mFitWidthToText)
        FitWidthToText();
    RepaintPaintingBounds();
}

bool SmartComponent::NeedsOpenGLRendering() const
{
    if (UsesOpenGLRendering())
        return true;
    for (const auto& record : mNamedChildren)
        if (record.child != nullptr && record.child->isVisible() && record.child->NeedsOpenGLRendering())
            return true;
    return false;
}

std::int32_t SmartComponent::GetSpaceBelowOnScreen() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (displays.displays.isEmpty())
        return INT_MAX;
    const juce::Point<int> topLeft = localPointToGlobal(juce::Point<int>());
    const auto* display = displays.getDisplayForPoint(topLeft);
    if (display == nullptr)
        return INT_MAX;
    return display->userArea.getHeight() - getY();
}

// ---- Render context ---------------------------------------------------------------------------

void SmartComponent::SetRenderContext(DrawableRenderContext* context)
{
    mRenderContext = context != nullptr && context->isComponentTreeContext ? static_cast<QuorvelContext*>(context) : nullptr;
    ADrawable::SetRenderContext(context);
    for (auto& drawable : mExtraDrawables)
        drawable->SetRenderContext(context);
}

void SmartComponent::InitRenderContext()
{
    SmartComponent* ancestor = SmartAncestorOf(this);
    SetRenderContext(ancestor != nullptr ? ancestor->mRenderContext : nullptr);
    UpdateRenderContextFlags();
}

void SmartComponent::UpdateRenderContextFlags()
{
    if (mRenderContext != nullptr)
        mRenderContext->mUsesOpenGL = mRenderContext->mUsesOpenGL || UsesOpenGLRendering();
}

float SmartComponent::GetScale() const
{
    return mRenderContext != nullptr ? mRenderContext->GetScale() : 1.f;
}

juce::Rectangle<int> SmartComponent::GetScaledBounds() const
{
    return getBounds().toFloat().transformedBy(juce::AffineTransform::scale(GetScale())).getSmallestIntegerContainer();
}

void SmartComponent::TriggerOpenGLRepaint()
{
    if (mRenderContext != nullptr && isShowing())
        mRenderContext->TriggerRepaint();
}

void SmartComponent::OpenGLContextCreated()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* smart = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            smart->OpenGLContextCreated();
}

void SmartComponent::OpenGLContextClosing()
{
    for (int i = 0; i < getNumChildComponents(); ++i)
        if (auto* smart = dynamic_cast<SmartComponent*>(getChildComponent(i)))
            smart->OpenGLContextClosing();
}

void SmartComponent::SetWidgetAttributes(const XmlNode*, const XmlNode*, BuildContext&)
{
}

// ---- Hooks for any component ------------------------------------------------------------------

SmartComponent* FindSmartAncestorOrSelf(juce::Component* component)
{
    for (juce::Component* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(c))
            return smart;
    return nullptr;
}

bool IsRenderedThroughOpenGL(const juce::Component& component)
{
    if (const auto* smart = dynamic_cast<const SmartComponent*>(&component))
        return smart->IsRenderedThroughOpenGL();
    const juce::Component* parent = component.getParentComponent();
    return parent != nullptr && IsRenderedThroughOpenGL(*parent);
}

juce::Rectangle<int> GetPaintingBounds(const juce::Component& component)
{
    if (const auto* smart = dynamic_cast<const SmartComponent*>(&component))
        return smart->GetPaintingBounds();
    return component.getBounds();
}

void RefreshSnapshot(juce::Component& component)
{
    if (auto* smart = dynamic_cast<SmartComponent*>(&component))
    {
        smart->RefreshSnapshot();
        return;
    }
    for (int i = 0; i < component.getNumChildComponents(); ++i)
        if (auto* child = component.getChildComponent(i); child->isVisible())
            RefreshSnapshot(*child);
}

} // namespace Quorvel::JuceQuorvelLib
