#include "jucequorvellib/src/actions/MovingLayout.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"

#include <chrono>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

MovingLayout::MovingLayout(const std::string& title, LayoutAttribute attribute)
    : Layout(title, std::move(attribute)), mClock(SteadyNanoseconds)
{
}

MovingLayout::~MovingLayout()
{
    stopTimer();
}

void MovingLayout::ReadMoveTimes(const void* node, const std::string& unknownPrefix,
                                 const std::function<void(const void*, bool)>& each)
{
    const auto* element = static_cast<const XmlNode*>(node);
    for (const XmlNode* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string_view tag = XMLUtils::NameOf(child);
        if (tag != "smartcomponent")
            QUORVEL_THROW(unknownPrefix + " Unknown node " + std::string(tag));
        const auto* title = child->first_attribute("title");
        const auto* time = child->first_attribute("time-ms");
        const auto* steps = child->first_attribute("nb-step");
        bool matches = false;
        if (title != nullptr && time != nullptr && steps != nullptr) {
            for (const LayoutItem& item : mItems)
                if (item.component->getName().toStdString() == XMLUtils::ValueOf(title)) {
                    mTime = ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(time));
                    mStepCount = ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(steps));
                    matches = true;
                }
        }
        if (each)
            each(child, matches);
    }
}

int MovingLayout::IndexByName(const SmartComponent* component) const
{
    const juce::String& name = component->getName();
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].component->getName() == name)
            return static_cast<int>(i);
    return -1;
}

void MovingLayout::StartMove(ActionLogic::GlideMove move)
{
    stopTimer();
    mMoves.push_back(move);
    startTimer(1);
}

void MovingLayout::ResizeContainer(int w, int h)
{
    if (mContainer == nullptr)
        return;
    if (mInitialising || (w >= mContainer->getWidth() && h >= mContainer->getHeight())) {
        mContainer->setBounds(mContainer->getX(), mContainer->getY(), w, h);
        return;
    }
    // A shrink waits for the end of a move, so that moving items are not clipped.
    mPendingWidth = w;
    mPendingHeight = h;
}

bool MovingLayout::AllowVisibilityChange(SmartComponent* component, bool visible)
{
    return visible || !component->isVisible();
}

void MovingLayout::Restack(int w, int h, const std::function<void(SmartComponent*, int, int, int, int)>& place)
{
    static_cast<ADrawable*>(mContainer)
        ->SetBounds(juce::Rectangle<float>(0.0F, 0.0F, static_cast<float>(w), static_cast<float>(h)));
    int offset = 0;
    for (const LayoutItem& entry : mItems) {
        SmartComponent* item = entry.component;
        if (mHorizontal)
            RecordPlacement(item, offset, item->getY(), item->getWidth(), item->getHeight());
        else
            RecordPlacement(item, item->getX(), offset, item->getWidth(), item->getHeight());
        if (item->GetRequestedVisible() && item->getName() == "toolbarfile")
            offset += AxisSize(*item);
    }
    ResizeContainer(w, h);
    int position = 0;
    for (const LayoutItem& entry : mItems) {
        SmartComponent* item = entry.component;
        if (mHorizontal)
            place(item, position, item->getY(), item->getWidth(), item->getHeight());
        else
            place(item, item->getX(), position, item->getWidth(), item->getHeight());
        if (item->GetRequestedVisible()) {
            position += AxisSize(*item);
            QUORVEL_LOG("gui", CLog::kInfo, mHorizontal ? "update width of layout " : "update height of layout ",
                        position, " by adding component ", item->getName().toStdString());
        }
    }
}

void MovingLayout::timerCallback()
{
    if (mMoves.empty())
        return;
    const std::int64_t now = mClock();
    bool allDone = true;
    bool applyPending = false;
    for (ActionLogic::GlideMove& move : mMoves) {
        if (move.lastTick == 0)
            move.lastTick = now;
        if (move.IsInactive() || move.itemIndex < 0 || static_cast<std::size_t>(move.itemIndex) >= mItems.size()) {
            move.MakeInactive();
            continue;
        }
        move.Advance(now);
        SmartComponent* item = mItems[static_cast<std::size_t>(move.itemIndex)].component;
        const int x = ActionLogic::GlideCoordinate(move.startX, move.targetX, move.elapsed, mTime);
        const int y = ActionLogic::GlideCoordinate(move.startY, move.targetY, move.elapsed, mTime);
        item->setBounds(x, y, item->getWidth(), item->getHeight());
        item->RepaintPaintingBounds();
        if (move.IsFinished(mTime)) {
            applyPending = true;
            move.MakeInactive();
        } else {
            ++move.stepCount;
            allDone = false;
        }
    }
    // The held-back shrink comes after the tick's moves: resizing the container restacks the
    // items, which may start new moves that must not join the list being played.
    const std::size_t moves = mMoves.size();
    if (applyPending && mPendingWidth != -1 && mPendingHeight != -1 && mContainer != nullptr) {
        const int width = mPendingWidth;
        const int height = mPendingHeight;
        mPendingWidth = -1;
        mPendingHeight = -1;
        mContainer->setBounds(mContainer->getX(), mContainer->getY(), width, height);
    }
    if (!allDone || mMoves.size() != moves)
        return;
    mMoves.clear();
    stopTimer();
    // Items whose hiding was held back go now; listeners were asked already.
    for (const LayoutItem& item : mItems)
        item.component->juce::Component::setVisible(item.component->GetRequestedVisible());
}

// ---- AnimatedLayout ---------------------------------------------------------------------------

std::unique_ptr<AnimatedLayout> AnimatedLayout::Create(const void* node, const std::string& title,
                                                       DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto layout = std::make_unique<AnimatedLayout>(title, GetLayoutAttribute(node, title, context, lookup));
    layout->ReadMoveTimes(node, "[LAYOUT]");
    return layout;
}

bool AnimatedLayout::onSmartComponentVisibilityChanged(SmartComponent* component, bool visible)
{
    if (!mListen)
        return true;
    if (mTabbedGroup == nullptr) {
        ResizeLayout(component);
        return true;
    }
    return AllowVisibilityChange(component, visible);
}

void AnimatedLayout::ResizeLayout(SmartComponent*)
{
    if (mContainer == nullptr)
        return;
    const juce::ScopedValueSetter<bool> resize(mInContainerResize, true);
    const int length = mHorizontal ? GetLayoutWidth() : GetLayoutHeight();
    const int w = mHorizontal ? length : mContainer->getWidth();
    const int h = mHorizontal ? mContainer->getHeight() : length;
    Restack(w, h, [this](SmartComponent* item, int x, int y, int width, int height) {
        SetItemBounds(item, x, y, width, height);
    });
}

void AnimatedLayout::SetItemBounds(SmartComponent* item, int x, int y, int w, int h)
{
    if (item->getBounds() == juce::Rectangle<int>(x, y, w, h))
        return;
    const int index = IndexByName(item);
    if (index == 0 || !item->isVisible() || mInitialising) {
        item->setBounds(x, y, w, h);
        return;
    }
    item->setSize(w, h);
    ActionLogic::GlideMove move;
    move.startX = item->getX();
    move.startY = item->getY();
    move.targetX = x;
    move.targetY = y;
    move.itemIndex = index;
    StartMove(move);
}

} // namespace Quorvel::JuceQuorvelLib
