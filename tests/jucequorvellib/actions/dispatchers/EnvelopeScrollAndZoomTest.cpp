#include "jucequorvellib/src/actions/MouseBoundsScroll.h"
#include "jucequorvellib/src/actions/MultiEnvAutoZoom.h"
#include "jucequorvellib/src/widgets/Button.h"
#include "jucequorvellib/src/widgets/DraggablePoint.h"
#include "jucequorvellib/src/widgets/IMouseBoundsScrollComp.h"
#include "jucequorvellib/src/widgets/TimeRuler.h"

#include "jucequorvellib/actions/ActionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib::test {
namespace {

// An envelope editor as the scroller sees it: its content shares the ruler's coordinates; a
// point drag places the point, records the drag and tells the listeners, as the real editors do.
class FakeEnvelopeEditor : public SmartComponent, public IMouseBoundsScrollComp, public DraggablePoint::Owner
{
public:
    explicit FakeEnvelopeEditor(const std::string& name) : SmartComponent(name) { setSize(1200, 100); }

    DraggablePoint& AddPoint(int centreX, float width)
    {
        auto point = std::make_unique<DraggablePoint>(*this, static_cast<int>(mPoints.size()) + 1, width);
        point->setCentrePosition(centreX, 50);
        addAndMakeVisible(*point);
        mPoints.push_back(std::move(point));
        return *mPoints.back();
    }

    DraggablePoint* GetPoint(int index) override
    {
        return index >= 1 && static_cast<std::size_t>(index) <= mPoints.size() ? mPoints[index - 1].get() : nullptr;
    }

    void OnPointDragged(DraggablePoint& point, juce::Point<int> centre) override
    {
        mDraggedPointX = centre.x;
        mDraggedPointIndex = point.GetIndex();
        if (mLastDragEvent.has_value()) {
            const juce::MouseEvent event = *mLastDragEvent;
            SmartComponent::mouseDrag(event);
        }
    }
    float GetLastPointPosition() const override { return lastPointPosition; }
    int GetPointAreaWidth() const override { return getWidth(); }
    int GetPointAreaHeight() const override { return getHeight(); }

    // The mouse goes down on point `index` and travels `travel` pixels along x.
    void PressPoint(int index) { GetPoint(index)->mouseDown(Event(*GetPoint(index), 0)); }
    void DragPoint(int index, int travel)
    {
        DraggablePoint& point = *GetPoint(index);
        const juce::MouseEvent event = Event(point, travel);
        mLastDragEvent.reset();
        mLastDragEvent.emplace(event);
        point.mouseDrag(event);
    }

    float lastPointPosition = 0.0F;

private:
    static juce::MouseEvent Event(juce::Component& component, int travel)
    {
        const auto now = juce::Time::getCurrentTime();
        const juce::Point<float> down{6.0F, 6.0F};
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), down.translated(static_cast<float>(travel), 0.0F),
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0F, 0.0F, 0.0F, 0.0F, 0.0F,
                                &component, &component, now, down, now, 1, travel != 0);
    }

    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
};

// A 1200-pixel ruler seen through a 400-pixel view, at x -300; the editor's point 1 (12 pixels
// wide) at content x 400, that is 100 pixels into the view.
class MouseBoundsScrollTest : public testing::Test
{
protected:
    MouseBoundsScrollTest()
    {
        mRuler.setBounds(-300, 0, 1200, 20);
        mRuler.SetViewWidth(400);
        mEditor->AddPoint(400, 12.0F);
        mContext.widgets["Env"] = mEditor.get();
        mContext.widgets["Ruler"] = &mRuler;
        mContext.widgets["Plain"] = &mPlain;
        mContext.mStringConstants["ENV"] = "Env";
    }

    std::unique_ptr<MouseBoundsScroll> Build()
    {
        mDocument = ParseFixture(R"(<mouseboundsscroll dragged-comp="${ENV}" time-ruler="Ruler"/>)");
        return MouseBoundsScroll::Create(mDocument->Root(), "Scroller", mContext, mContext);
    }

    int PointX() { return mEditor->GetPoint(1)->getBounds().getCentreX(); }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    TimeRuler mRuler{"Ruler"};
    std::unique_ptr<FakeEnvelopeEditor> mEditor = std::make_unique<FakeEnvelopeEditor>("Env");
    Button mPlain{"Plain"};
};

TEST_F(MouseBoundsScrollTest, PointPushedPastTheLeftEdgeScrollsTheRulerAndFollowsTheContent)
{
    auto scroller = Build();
    mEditor->PressPoint(1);
    mEditor->DragPoint(1, -110); // content 290: 10 pixels past the edge
    EXPECT_EQ(mRuler.getX(), -284);
    EXPECT_EQ(mRuler.GetScrollOffset(), 16);
    EXPECT_TRUE(scroller->isTimerRunning());
    EXPECT_EQ(scroller->GetScrollAmount(), 0); // the point now shows at the margin
    scroller->timerCallback();
    EXPECT_EQ(mRuler.getX(), -284);

    mEditor->DragPoint(1, -150); // content 250: 34 pixels past the edge
    EXPECT_EQ(mRuler.getX(), -244);
    EXPECT_EQ(mRuler.GetScrollOffset(), 56);
    EXPECT_EQ(scroller->GetScrollAmount(), 40);
    scroller->timerCallback(); // the point travels with the content, the ruler goes on
    EXPECT_EQ(PointX(), 210);
    EXPECT_EQ(mRuler.getX(), -204);
    EXPECT_EQ(mRuler.GetScrollOffset(), 96);

    scroller->onSmartComponentMouseUp(mEditor.get(), ClickOn(*mEditor));
    EXPECT_FALSE(scroller->isTimerRunning());
}

TEST_F(MouseBoundsScrollTest, PointPushedPastTheRightEdgeScrollsLeftUntilTheRulerEnd)
{
    auto scroller = Build();
    mRuler.setBounds(-790, 0, 1200, 20);
    mEditor->PressPoint(1);
    mEditor->DragPoint(1, 810); // held at the content end 1200: 10 pixels past the right edge
    EXPECT_EQ(mRuler.getX(), -800);
    EXPECT_EQ(mRuler.GetScrollOffset(), -10);
    EXPECT_EQ(scroller->ComputeScrollAmount(), 0);
}

TEST_F(MouseBoundsScrollTest, RulerAtItsStartAndPointsInsideTheViewStayPut)
{
    auto scroller = Build();
    mRuler.setBounds(0, 0, 1200, 20);
    mEditor->PressPoint(1);
    mEditor->DragPoint(1, -405); // past the left edge, but the ruler's start shows already
    EXPECT_EQ(mRuler.getX(), 0);
    mEditor->DragPoint(1, -200); // inside
    scroller->timerCallback();
    EXPECT_EQ(mRuler.getX(), 0);
    EXPECT_EQ(mRuler.GetScrollOffset(), 0);
}

TEST_F(MouseBoundsScrollTest, AfterTheEditorIsGoneTicksAndDragsDoNothing)
{
    auto scroller = Build();
    mEditor->PressPoint(1);
    mEditor->DragPoint(1, -150);
    const int x = mRuler.getX();
    mEditor.reset();
    scroller->timerCallback();
    scroller->onSmartComponentMouseDrag(nullptr, ClickOn(mRuler));
    EXPECT_EQ(mRuler.getX(), x);
}

TEST_F(MouseBoundsScrollTest, DestroyingTheScrollerStopsListening)
{
    auto scroller = Build();
    EXPECT_EQ(mEditor->GetListeners().count(scroller.get()), 1U);
    scroller.reset();
    EXPECT_TRUE(mEditor->GetListeners().empty());
}

class MouseBoundsScrollErrorTest : public MouseBoundsScrollTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(MouseBoundsScrollErrorTest, CreationFailsWithTheExactMessage)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { MouseBoundsScroll::Create(mDocument->Root(), "Scroller", mContext, mContext); }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    MouseBoundsScroll, MouseBoundsScrollErrorTest,
    testing::Values(
        DescriptionError{"NoDraggedComp", R"(<mouseboundsscroll time-ruler="Ruler"/>)",
                         "Attribute (dragged-comp) required not defined"},
        DescriptionError{"UnknownDraggedComp", R"(<mouseboundsscroll dragged-comp="Nope" time-ruler="Ruler"/>)",
                         "Dragged Comp Nope not found for MouseBoundsScroll Scroller"},
        DescriptionError{"DraggedCompWithoutPoints", R"(<mouseboundsscroll dragged-comp="Plain" time-ruler="Ruler"/>)",
                         "Dragged Comp Plain is not a IMouseDragAutoComp "},
        DescriptionError{"NoTimeRuler", R"(<mouseboundsscroll dragged-comp="Env"/>)",
                         "Attribute (time-ruler) required not defined"},
        DescriptionError{"UnknownTimeRuler", R"(<mouseboundsscroll dragged-comp="Env" time-ruler="Nope"/>)",
                         "TimeRuler Nope not found for MouseBoundsScroll Scroller"},
        DescriptionError{"TimeRulerNamedThroughAConstantIsNoRuler",
                         R"(<mouseboundsscroll dragged-comp="Env" time-ruler="${ENV}"/>)",
                         "TimerRuler ${ENV} is not a TimeRuler "}),
    DescriptionErrorName);

TEST(MouseBoundsScrollConstruction, RefusesAMissingOrPointlessComponent)
{
    TimeRuler ruler("Ruler");
    Button plain("Plain");
    EXPECT_EQ(ThrownMessage([&] { MouseBoundsScroll("S", &ruler, nullptr); }), "Dragged Comp  is NULL ");
    EXPECT_EQ(ThrownMessage([&] { MouseBoundsScroll("S", &ruler, &plain); }),
              "Dragged Comp Plain is not a IMouseDragAutoComp ");
}

// Two editors reporting their last points; "Plain" owns none.
class MultiEnvAutoZoomTest : public testing::Test
{
protected:
    MultiEnvAutoZoomTest()
    {
        mFirst.lastPointPosition = 0.25F;
        mSecond.lastPointPosition = 0.75F;
        mContext.widgets["Env1"] = &mFirst;
        mContext.widgets["Env2"] = &mSecond;
        mContext.widgets["Plain"] = &mPlain;
    }

    std::vector<double> Ask(const std::string& xml)
    {
        mDocument = ParseFixture(xml);
        auto zoom = MultiEnvAutoZoom::Create(mDocument->Root(), "Zoom", mContext, mContext);
        std::vector<double> sent;
        zoom->FindSignal<void(double)>("SendLastPtPosition")->connect([&](double v) { sent.push_back(v); });
        (*zoom->FindSlot<void()>("LastPtPositionAsked"))();
        return sent;
    }

    ActionTestContext mContext;
    std::unique_ptr<XmlDocument> mDocument;
    FakeEnvelopeEditor mFirst{"Env1"};
    FakeEnvelopeEditor mSecond{"Env2"};
    Button mPlain{"Plain"};
};

TEST_F(MultiEnvAutoZoomTest, SendsTheFurthestLastPoint)
{
    EXPECT_EQ(Ask(R"(<multienvautozoom><comp name="Env1"/><comp name="Env2"/></multienvautozoom>)"),
              (std::vector<double>{0.75}));
    EXPECT_EQ(Ask(R"(<multienvautozoom/>)"), (std::vector<double>{0.0}));
    mFirst.lastPointPosition = 0.0F;
    EXPECT_EQ(Ask(R"(<multienvautozoom><comp name="Env1"/></multienvautozoom>)"), (std::vector<double>{0.0}));
}

TEST_F(MultiEnvAutoZoomTest, AnEditorTakenDownIsNoLongerAsked)
{
    auto editor = std::make_unique<FakeEnvelopeEditor>("Gone");
    editor->lastPointPosition = 0.9F;
    mContext.widgets["Gone"] = editor.get();
    mDocument = ParseFixture(R"(<multienvautozoom><comp name="Env1"/><comp name="Gone"/></multienvautozoom>)");
    auto zoom = MultiEnvAutoZoom::Create(mDocument->Root(), "Zoom", mContext, mContext);
    editor.reset();
    std::vector<double> sent;
    zoom->FindSignal<void(double)>("SendLastPtPosition")->connect([&](double v) { sent.push_back(v); });
    zoom->OnLastPtPositionAsked();
    EXPECT_EQ(sent, (std::vector<double>{0.25}));
}

class MultiEnvAutoZoomErrorTest : public MultiEnvAutoZoomTest, public testing::WithParamInterface<DescriptionError>
{
};

TEST_P(MultiEnvAutoZoomErrorTest, CreationFailsWithTheExactMessage)
{
    mDocument = ParseFixture(GetParam().xml);
    EXPECT_EQ(ThrownMessage([&] { MultiEnvAutoZoom::Create(mDocument->Root(), "Zoom", mContext, mContext); }),
              GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    MultiEnvAutoZoom, MultiEnvAutoZoomErrorTest,
    testing::Values(DescriptionError{"ChildOtherThanComp", R"(<multienvautozoom><editor name="Env1"/></multienvautozoom>)",
                                     "[MultiEnvAutoZoom] Unknown node editor, or missing name attribute"},
                    DescriptionError{"CompWithoutName", R"(<multienvautozoom><comp/></multienvautozoom>)",
                                     "[MultiEnvAutoZoom] Unknown node comp, or missing name attribute"},
                    DescriptionError{"UnknownComponent", R"(<multienvautozoom><comp name="Nope"/></multienvautozoom>)",
                                     "The component Nope has not been found."},
                    DescriptionError{"ComponentWithoutPoints",
                                     R"(<multienvautozoom><comp name="Plain"/></multienvautozoom>)",
                                     "[MultiEnvAutoZoom] Node comp is not a DraggablePoint::Owner"}),
    DescriptionErrorName);

} // namespace
} // namespace Quorvel::JuceQuorvelLib::test
