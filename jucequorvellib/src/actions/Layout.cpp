#include "jucequorvellib/src/actions/Layout.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/actions/TabbedGroup.h"

#include <algorithm>
#include <climits>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

std::string NotFound(const std::string& name)
{
    return "The layout component " + name + " has not been found.";
}

struct Reader
{
    const XmlNode* node;
    DeclarativeUI::BuildContext& context;

    const rapidxml::xml_attribute<char>* Find(const char* name) const { return node->first_attribute(name); }
    std::string Text(const char* name) const
    {
        return context.SubstituteConstants(std::string(XMLUtils::ValueOf(Find(name))));
    }
    bool Bool(const char* name, bool fallback) const
    {
        const auto* attribute = Find(name);
        return attribute == nullptr ? fallback
                                    : ResolveBoolAttribute(XMLUtils::ValueOf(attribute), XMLUtils::NameOf(node), name,
                                                           context.mDoubleConstants);
    }
    int Int(const char* name) const
    {
        return static_cast<int>(ArithmeticExpression(XMLUtils::ValueOf(Find(name))).Evaluate(context.mDoubleConstants));
    }
};

} // namespace

std::unique_ptr<Layout> Layout::Create(const void* node, const std::string& title,
                                       DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    return std::make_unique<Layout>(title, GetLayoutAttribute(node, title, context, lookup));
}

Layout::LayoutAttribute Layout::GetLayoutAttribute(const void* node, const std::string&,
                                                   DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const Reader read{element, context};
    LayoutAttribute attribute;
    if (read.Bool("ignore-if-hosted", false) && context.mHosted)
        return attribute;
    if (read.Find("component") != nullptr) {
        const std::string name = read.Text("component");
        attribute.container = lookup.FindComponent(name);
        if (attribute.container == nullptr)
            QUORVEL_THROW(NotFound(name));
    } else {
        attribute.container = lookup.GetRootComponent();
    }
    if (read.Find("tabbed-group") != nullptr) {
        const std::string name = read.Text("tabbed-group");
        attribute.tabbedGroup = dynamic_cast<TabbedGroup*>(lookup.FindAction(name));
        if (attribute.tabbedGroup == nullptr)
            QUORVEL_THROW(NotFound(name));
    }
    attribute.horizontal = read.Bool("horizontal", false);
    if (const auto* listen = read.Find("listen-comps"))
        attribute.listen = xml_tools::ParseBool(XMLUtils::ValueOf(listen), XMLUtils::NameOf(element), "listen-comps");
    SmartComponent* container = attribute.container;
    if (read.Bool("fixed-height", false) && container != nullptr)
        attribute.fixedHeight = container->getHeight();
    if (read.Bool("fixed-width", false) && container != nullptr)
        attribute.fixedWidth = container->getWidth();
    attribute.fitToScreen = read.Bool("fit-to-screen", false);
    const bool horizontal = attribute.horizontal;

    DeclarativeUI::UIBuilderUtils::PreprocessNode(
        element, context, "",
        [&](XmlNode* child) {
            const std::string_view tag = XMLUtils::NameOf(child);
            if (tag == "group" || tag == "replace")
                return;
            if (tag != "smartcomponent")
                QUORVEL_THROW("[LAYOUT] Unknown node " + std::string(tag));
            const Reader item{child, context};
            RequireAttribute(item.Find("title"), __FILE__, __LINE__, "title");
            const std::string title = item.Text("title");
            SmartComponent* component = container != nullptr ? container->FindChild(title, false) : nullptr;
            if (component == nullptr)
                QUORVEL_THROW("The layout child component " + title +
                              " has not been found. Must be a DIRECT child of layout component " +
                              (container != nullptr ? container->getName().toStdString() : std::string()));
            ActionLogic::LayoutSlot slot;
            if (item.Find("fixed-length") != nullptr) {
                slot.fixed = item.Bool("fixed-length", false);
            } else if (item.Find("fixed-width") != nullptr) {
                if (!horizontal)
                    QUORVEL_THROW("Can't have items with fixed-width in a vertical layout. Prefer to use fixed-length "
                                  "instead of fixed-width or fixed-height.");
                slot.fixed = item.Bool("fixed-width", false);
            } else if (item.Find("fixed-height") != nullptr) {
                if (horizontal)
                    QUORVEL_THROW("Can't have items with fixed-height in an horizontal layout. Prefer to use "
                                  "fixed-length instead of fixed-width or fixed-height.");
                slot.fixed = item.Bool("fixed-height", false);
            }
            LayoutItem entry{component, false};
            if (slot.fixed) {
                entry.forceUpdate = item.Bool("force-update", false);
                slot.neverResize = item.Bool("never-resize", false);
            }
            if (item.Find("min-length") != nullptr)
                slot.minLength = item.Int("min-length");
            if (item.Find("max-length") != nullptr) {
                slot.maxLength = item.Int("max-length");
            } else if (item.Find("min-width") != nullptr) {
                if (!horizontal)
                    QUORVEL_THROW("Can't have items with min-width in a vertical layout. Prefer to use min-length "
                                  "instead of min-width or min-height.");
                slot.minLength = item.Int("min-width");
            } else if (item.Find("min-height") != nullptr) {
                if (horizontal)
                    QUORVEL_THROW("Can't have items with min-height in an horizontal layout. Prefer to use min-length "
                                  "instead of min-width or min-height.");
                slot.minLength = item.Int("min-height");
            }
            slot.keepRatio = item.Bool("keep-ratio", false);
            if (slot.keepRatio && (slot.fixed || slot.minLength > 0))
                QUORVEL_THROW("Layout item  " + title +
                              ": can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")");
            slot.length = static_cast<float>(horizontal ? component->getWidth() : component->getHeight());
            attribute.items.push_back(entry);
            attribute.slots.push_back(slot);
        },
        0);
    return attribute;
}

Layout::Layout(const std::string& title, LayoutAttribute attribute)
    : ISmartComponentListener(title), mHorizontal(attribute.horizontal), mFixedHeight(attribute.fixedHeight),
      mFixedWidth(attribute.fixedWidth), mListen(attribute.listen), mFitToScreen(attribute.fitToScreen),
      mContainer(attribute.container), mItems(std::move(attribute.items)), mSlots(std::move(attribute.slots)),
      mTabbedGroup(attribute.tabbedGroup)
{
    mSlots.resize(mItems.size());
    for (const LayoutItem& item : mItems) {
        item.component->SetResizeMode(0);
        item.component->AddListener(this);
    }
    if (mContainer != nullptr)
        mContainer->AddListener(this);
    RegisterSlot<void()>("resizelayout", e_void_void, [this] { ResizeLayout(mContainer); });
    RegisterSlot<void(int)>("resize-end", e_void_int, [this](int index) { ResizeEnd(index); });
}

Layout::~Layout()
{
    Detach();
}

void Layout::Detach()
{
    for (const LayoutItem& item : mItems)
        item.component->RemoveListener(this);
    if (mContainer != nullptr)
        mContainer->RemoveListener(this);
}

int Layout::AxisSize(const SmartComponent& component) const
{
    return mHorizontal ? component.getWidth() : component.getHeight();
}

int Layout::CrossSize(const SmartComponent& component) const
{
    return mHorizontal ? component.getHeight() : component.getWidth();
}

int Layout::IndexOf(const SmartComponent* component) const
{
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].component == component)
            return static_cast<int>(i);
    return -1;
}

void Layout::RefreshSlots()
{
    for (std::size_t i = 0; i < mItems.size(); ++i) {
        const SmartComponent& component = *mItems[i].component;
        ActionLogic::LayoutSlot& slot = mSlots[i];
        slot.visible = component.GetRequestedVisible();
        slot.axisSize = AxisSize(component);
        slot.crossSize = CrossSize(component);
        slot.scale = component.GetScale();
        slot.declaredAxis = mHorizontal ? component.mXmlBounds.getWidth() : component.mXmlBounds.getHeight();
    }
}

void Layout::RecordPlacement(SmartComponent* item, int x, int y, int w, int h) const
{
    if (mContainer == nullptr)
        return;
    for (SmartComponent::NamedChild& record : mContainer->GetNamedChildren()) {
        if (record.child.get() != item)
            continue;
        juce::Rectangle<float> reference;
        for (const IDrawable* d = static_cast<const ADrawable*>(mContainer); d != nullptr; d = d->GetParent()) {
            reference = d->GetDrawingRectangle();
            if (!reference.isEmpty())
                break;
        }
        const double invW = reference.getWidth() != 0.0F ? 1.0 / reference.getWidth() : 0.0;
        const double invH = reference.getHeight() != 0.0F ? 1.0 / reference.getHeight() : 0.0;
        const double scale = mContainer->GetScale() != 0.0F ? mContainer->GetScale() : 1.0;
        record.relativeX = x * invW;
        record.relativeY = y * invH;
        record.relativeW = w * invW;
        record.relativeH = h * invH;
        record.unscaledX = x / scale;
        record.unscaledY = y / scale;
        record.unscaledW = w / scale;
        record.unscaledH = h / scale;
        return;
    }
}

void Layout::onAllGUILoaded()
{
    mInitialising = true;
    if (mTabbedGroup != nullptr) {
        SignalConnector connector(*mTabbedGroup, *this);
        if (!connector.CheckConnection("ChangeFinishedForComponent", "resize-end")) {
            mInitialising = false;
            QUORVEL_THROW("Cannot connect signal ChangeFinishedForComponent from TabbedGroup to slot resize-end from "
                          "Layout");
        }
    }
    for (std::size_t i = 0; i < mItems.size(); ++i)
        mSlots[i].length = static_cast<float>(AxisSize(*mItems[i].component));
    if (mContainer != nullptr) {
        RefreshSlots();
        const int sum = static_cast<int>(VisibleLengths());
        if (mHorizontal)
            mContainer->SetSize(mFixedWidth >= 1 ? mFixedWidth : sum, mContainer->getHeight());
        else
            mContainer->SetSize(mContainer->getWidth(), mFixedHeight >= 1 ? mFixedHeight : sum);
        ResizeLayout(mContainer);
        LayoutItems(true);
    }
    mInitialising = false;
}

void Layout::LayoutItems(bool stretchAcross)
{
    if (mContainer == nullptr)
        return;
    const juce::ScopedValueSetter<bool> pass(mInLayoutPass, true);
    if (mItems.empty())
        return;
    RefreshSlots();
    const int containerCross = CrossSize(*mContainer);
    ActionLogic::RescaleLengths(mSlots, static_cast<float>(AxisSize(*mContainer)), static_cast<float>(containerCross));
    ActionLogic::PlaceSlots(mSlots, containerCross, stretchAcross, mFixedHeight == 0 && mFixedWidth == 0,
                            [this](std::size_t i, const ActionLogic::SlotPlacement& p) {
                                SmartComponent* item = mItems[i].component;
                                const int x = mHorizontal ? p.position : 0;
                                const int y = mHorizontal ? 0 : p.position;
                                const int w = mHorizontal ? p.length : p.cross;
                                const int h = mHorizontal ? p.cross : p.length;
                                RecordPlacement(item, x, y, w, h);
                                SetItemBounds(item, x, y, w, h);
                                return AxisSize(*item);
                            });
}

void Layout::ResizeLayout(SmartComponent* changed)
{
    if (changed == nullptr || mContainer == nullptr)
        return;
    const juce::ScopedValueSetter<bool> resize(mInContainerResize, true);
    int w = 0;
    int h = 0;
    int across = 0;
    for (const LayoutItem& item : mItems)
        if (item.component->isVisible())
            across = std::max(across, CrossSize(*item.component));
    if (mHorizontal) {
        w = GetLayoutWidth();
        h = across != 0 ? across : mContainer->getHeight();
    } else {
        h = GetLayoutHeight();
        w = across != 0 ? across : mContainer->getWidth();
    }
    static_cast<ADrawable*>(mContainer)
        ->SetBounds(juce::Rectangle<float>(0.0F, 0.0F, static_cast<float>(w), static_cast<float>(h)));
    int position = 0;
    for (const LayoutItem& item : mItems) {
        SmartComponent* component = item.component;
        const int x = mHorizontal ? position : 0;
        const int y = mHorizontal ? 0 : position;
        const int iw = mHorizontal ? component->getWidth() : mContainer->getWidth();
        const int ih = mHorizontal ? mContainer->getHeight() : component->getHeight();
        RecordPlacement(component, x, y, iw, ih);
        SetItemBounds(component, x, y, iw, ih);
        if (component->GetRequestedVisible()) {
            position += AxisSize(*component);
            CLog::Instance()->Log("gui", CLog::kInfo, mHorizontal ? "update width of layout " : "update height of layout ",
                                  position, " by adding component ", component->getName().toStdString());
        }
    }
    ResizeContainer(w, h);
}

void Layout::SetItemBounds(SmartComponent* item, int x, int y, int w, int h)
{
    item->setBounds(x, y, w, h);
}

void Layout::ResizeContainer(int w, int h)
{
    if (mContainer == nullptr || (!mHorizontal && mFixedHeight > 0))
        return;
    mContainer->SetSize(w, h);
}

int Layout::GetLayoutHeight()
{
    if (mFixedHeight >= 0)
        return mFixedHeight;
    int result = 0;
    for (const LayoutItem& item : mItems) {
        if (mHorizontal)
            result = std::max(result, item.component->getHeight());
        else if (item.component->GetRequestedVisible())
            result += item.component->getHeight();
    }
    return !mHorizontal && result < 2 ? 1 : result;
}

int Layout::GetLayoutWidth()
{
    if (mFixedWidth >= 0)
        return mFixedWidth;
    int result = 0;
    for (const LayoutItem& item : mItems) {
        if (!mHorizontal)
            result = std::max(result, item.component->getWidth());
        else if (item.component->GetRequestedVisible())
            result += item.component->getWidth();
    }
    return mHorizontal && result < 2 ? 1 : result;
}

void Layout::ResizeEnd(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mItems.size()) {
        QUORVEL_LOG("gui", CLog::kError, "[Layout] ", mName, " : no item ", index, " to restack");
        return;
    }
    ResizeLayout(mItems[static_cast<std::size_t>(index)].component);
}

void Layout::onSmartComponentResized(SmartComponent* component)
{
    if (!mListen || mContainer == nullptr)
        return;
    RefreshSlots();
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mSlots[i].fixed)
            mSlots[i].length = mItems[i].forceUpdate ? static_cast<float>(mSlots[i].axisSize) : mSlots[i].FixedLength();
    if (component == mContainer) {
        LayoutItems(true);
        int& fixed = mHorizontal ? mFixedWidth : mFixedHeight;
        if (fixed >= 0) {
            fixed = AxisSize(*mContainer);
            return;
        }
        if (!mInContainerResize) {
            const juce::ScopedValueSetter<bool> resize(mInContainerResize, true);
            const int sum = static_cast<int>(VisibleLengths());
            if (mHorizontal)
                mContainer->SetSize(sum, mContainer->getHeight());
            else
                mContainer->SetSize(mContainer->getWidth(), sum);
        }
        return;
    }
    if (mInLayoutPass || mInContainerResize)
        return;
    const int index = IndexOf(component);
    if (index < 0)
        return;
    const auto newLength = static_cast<float>(AxisSize(*component));
    const int fixedLength = mHorizontal ? mFixedWidth : mFixedHeight;
    if (fixedLength < 0) {
        mSlots[static_cast<std::size_t>(index)].length = newLength;
    } else {
        ActionLogic::GiveWay(mSlots, static_cast<std::size_t>(index), newLength);
        LayoutItems(false);
    }
    ResizeLayout(component);
}

bool Layout::onSmartComponentVisibilityChanged(SmartComponent* component, bool)
{
    if (mTabbedGroup == nullptr && mListen)
        onSmartComponentResized(component);
    return true;
}

void Layout::onSmartComponentDestroyed(SmartComponent* component)
{
    // Items and container go together: whichever reports first, the layout has nothing left to
    // arrange and must not reach the others again.
    (void)component;
    Detach();
    mItems.clear();
    mSlots.clear();
    mContainer = nullptr;
}

} // namespace Quorvel::JuceQuorvelLib
