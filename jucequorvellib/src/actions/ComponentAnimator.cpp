#include "jucequorvellib/src/actions/ComponentAnimator.h"

#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;

} // namespace

ComponentAnimator::ComponentAnimator(const std::string& title, LayoutAttribute attribute)
    : MovingLayout(title, std::move(attribute))
{
    // The container places these children in proportion to its size when it is resized.
    for (const LayoutItem& item : mItems)
        item.component->SetResizeMode(1);
    RegisterSlot<void()>("animate", e_void_void, [this] { AnimateLayout(); });
}

std::unique_ptr<ComponentAnimator> ComponentAnimator::Create(const void* node, const std::string& title,
                                                             DeclarativeUI::BuildContext& context,
                                                             IActionLookup& lookup)
{
    auto animator = std::make_unique<ComponentAnimator>(title, GetLayoutAttribute(node, title, context, lookup));
    ComponentAnimator& self = *animator;
    animator->ReadMoveTimes(node, "[ComponentAnimator]", [&](const void* child, bool matches) {
        const auto* element = static_cast<const XmlNode*>(child);
        const auto value = [&](const char* name) {
            const auto* attribute = element->first_attribute(name);
            return attribute == nullptr
                       ? 0.0F
                       : static_cast<float>(
                             ArithmeticExpression(XMLUtils::ValueOf(attribute)).Evaluate(context.mDoubleConstants));
        };
        const Positions positions{value("initial-pos-x"), value("initial-pos-y"), value("final-pos-x"),
                                  value("final-pos-y")};
        if (matches)
            self.mPositions[std::string(XMLUtils::ValueOf(element->first_attribute("title")))] = positions;
    });
    return animator;
}

int ComponentAnimator::GetLayoutHeight()
{
    return mContainer != nullptr ? mContainer->getHeight() : 0;
}

int ComponentAnimator::GetLayoutWidth()
{
    return mContainer != nullptr ? mContainer->getWidth() : 0;
}

bool ComponentAnimator::onSmartComponentVisibilityChanged(SmartComponent* component, bool visible)
{
    if (!mListen || mTabbedGroup == nullptr)
        return true;
    return AllowVisibilityChange(component, visible);
}

void ComponentAnimator::AnimateLayout()
{
    if (mContainer == nullptr)
        return;
    Restack(mContainer->getWidth(), mContainer->getHeight(),
            [this](SmartComponent* item, int x, int y, int w, int h) { AnimateItem(item, x, y, w, h); });
}

void ComponentAnimator::AnimateItem(SmartComponent* item, int x, int y, int w, int h)
{
    const int index = IndexByName(item);
    item->setSize(w, h);
    for (ActionLogic::GlideMove& move : mMoves) {
        if (move.itemIndex != index)
            continue;
        // Back along the same line, in the time it has travelled so far.
        std::swap(move.startX, move.targetX);
        std::swap(move.startY, move.targetY);
        move.elapsed = std::max(0.0, mTime - move.elapsed);
        stopTimer();
        startTimer(1);
        return;
    }
    ActionLogic::GlideMove move;
    move.itemIndex = index;
    const auto found = mPositions.find(item->getName().toStdString());
    if (found == mPositions.end() || mContainer == nullptr) {
        move.startX = item->getX();
        move.startY = item->getY();
        move.targetX = x;
        move.targetY = y;
    } else {
        const Positions& p = found->second;
        const auto width = static_cast<float>(mContainer->getWidth());
        const auto height = static_cast<float>(mContainer->getHeight());
        const float ix = p[0] * width;
        const float iy = p[1] * height;
        const float fx = p[2] * width;
        const float fy = p[3] * height;
        const auto cx = static_cast<float>(item->getX());
        const auto cy = static_cast<float>(item->getY());
        const bool nearInitial = ix - 10.0F <= cx && cx <= ix + 10.0F && iy - 10.0F <= cy && cy <= iy + 10.0F;
        const int initialX = static_cast<int>(ix);
        const int initialY = static_cast<int>(iy);
        const int finalX = static_cast<int>(fx);
        const int finalY = static_cast<int>(fy);
        move.startX = nearInitial ? initialX : finalX;
        move.startY = nearInitial ? initialY : finalY;
        move.targetX = nearInitial ? finalX : initialX;
        move.targetY = nearInitial ? finalY : initialY;
    }
    if (move.targetX == item->getX() && move.targetY == item->getY() && w == item->getWidth() && h == item->getHeight())
        return;
    StartMove(move);
}

} // namespace Quorvel::JuceQuorvelLib
