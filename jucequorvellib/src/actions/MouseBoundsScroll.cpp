#include "jucequorvellib/src/actions/MouseBoundsScroll.h"

#include "basictools/CException.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/actions/core/BoundsScroll.h"
#include "jucequorvellib/src/widgets/DraggablePoint.h"
#include "jucequorvellib/src/widgets/IMouseBoundsScrollComp.h"
#include "jucequorvellib/src/widgets/TimeRuler.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {
constexpr const char* kSource = "jucequorvellib/src/actions/MouseBoundsScroll";
}

MouseBoundsScroll::MouseBoundsScroll(const std::string& title, TimeRuler* timeRuler, SmartComponent* draggedComp)
    : ISmartComponentListener(title), mTimeRuler(timeRuler), mDraggedComp(draggedComp)
{
    if (draggedComp == nullptr)
        throw CException("Dragged Comp  is NULL ", "MouseBoundsScroll", __LINE__);
    mScrollComp = dynamic_cast<IMouseBoundsScrollComp*>(draggedComp);
    if (mScrollComp == nullptr)
        throw CException("Dragged Comp " + draggedComp->GetComponentName() + " is not a IMouseDragAutoComp ",
                         "MouseBoundsScroll", __LINE__);
    draggedComp->AddListener(this);
}

MouseBoundsScroll::~MouseBoundsScroll()
{
    if (mDraggedComp != nullptr)
        mDraggedComp->RemoveListener(this);
    stopTimer();
}

std::unique_ptr<MouseBoundsScroll> MouseBoundsScroll::Create(const void* node, const std::string& title,
                                                             DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    const auto* element = static_cast<const XmlNode*>(node);

    const auto* dragged = element->first_attribute("dragged-comp");
    RequireAttribute(dragged, kSource, __LINE__, "dragged-comp");
    const std::string draggedName = context.SubstituteConstants(std::string(XMLUtils::ValueOf(dragged)));
    SmartComponent* draggedComp = lookup.FindComponent(draggedName);
    if (draggedComp == nullptr)
        throw CException("Dragged Comp " + draggedName + " not found for MouseBoundsScroll " + title, "Create", __LINE__);
    if (dynamic_cast<IMouseBoundsScrollComp*>(draggedComp) == nullptr)
        throw CException("Dragged Comp " + draggedName + " is not a IMouseDragAutoComp ", "Create", __LINE__);

    const auto* ruler = element->first_attribute("time-ruler");
    RequireAttribute(ruler, kSource, __LINE__, "time-ruler");
    const std::string written(XMLUtils::ValueOf(ruler));
    const std::string rulerName = context.SubstituteConstants(written);
    SmartComponent* rulerComp = lookup.FindComponent(rulerName);
    if (rulerComp == nullptr)
        throw CException("TimeRuler " + rulerName + " not found for MouseBoundsScroll " + title, "Create", __LINE__);
    auto* timeRuler = dynamic_cast<TimeRuler*>(rulerComp);
    if (timeRuler == nullptr)
        throw CException("TimerRuler " + written + " is not a TimeRuler ", "Create", __LINE__);

    return std::make_unique<MouseBoundsScroll>(title, timeRuler, draggedComp);
}

int MouseBoundsScroll::ComputeScrollAmount() const
{
    if (mScrollComp == nullptr || mTimeRuler == nullptr)
        return 0;
    int margin = 0;
    if (const DraggablePoint* point = mScrollComp->GetPoint(mScrollComp->mDraggedPointIndex))
        margin = ActionLogic::PointMargin(point->GetPointWidth());
    const ActionLogic::RulerGeometry ruler{mTimeRuler->getX(), mTimeRuler->getWidth(), mTimeRuler->GetViewWidth()};
    return ActionLogic::ScrollAmount(ruler, mScrollComp->mDraggedPointX, margin);
}

void MouseBoundsScroll::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&)
{
    if (mDraggedComp == nullptr || mTimeRuler == nullptr)
        return;
    if (!mBusy) {
        timerCallback();
        if (isTimerRunning())
            return;
    } else if (isTimerRunning()) {
        return;
    }
    mScrollAmount = ComputeScrollAmount();
    startTimer(kTickPeriodMs);
}

void MouseBoundsScroll::timerCallback()
{
    if (mDraggedComp == nullptr || mTimeRuler == nullptr)
        return;
    mBusy = true;
    const int index = mScrollComp->mDraggedPointIndex;
    if (mScrollAmount != 0 && index != -1 && mScrollComp->mLastDragEvent.has_value()) {
        if (DraggablePoint* point = mScrollComp->GetPoint(index)) {
            // The content moved under the mouse: the point follows it and stays under the mouse.
            const juce::Point<int> origin = point->GetDragOrigin();
            point->SetDragOrigin({origin.x - mScrollAmount, origin.y});
            // A copy: the replayed drag makes the editor store a new last event.
            const juce::MouseEvent event = *mScrollComp->mLastDragEvent;
            point->mouseDrag(event);
        }
    }
    mScrollAmount = ComputeScrollAmount();
    if (mScrollAmount != 0) {
        const ActionLogic::RulerGeometry ruler{mTimeRuler->getX(), mTimeRuler->getWidth(), mTimeRuler->GetViewWidth()};
        mTimeRuler->setBounds(ActionLogic::ScrolledRulerX(ruler, mScrollAmount), mTimeRuler->getY(),
                              mTimeRuler->getWidth(), mTimeRuler->getHeight());
        mTimeRuler->AddToScrollOffset(mScrollAmount);
    }
    mBusy = false;
}

void MouseBoundsScroll::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&)
{
    stopTimer();
}

void MouseBoundsScroll::onSmartComponentDestroyed(SmartComponent* component)
{
    if (component == mDraggedComp) {
        mScrollComp = nullptr;
        mDraggedComp = nullptr;
    }
}

} // namespace Quorvel::JuceQuorvelLib
