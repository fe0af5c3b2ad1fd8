#include "jucequorvellib/src/actions/MultipleStepComponentAnimator.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "basictools/xml/xml_tools.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;
using ActionLogic::StepRect;

constexpr int kTickMs = 40;

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::vector<std::uint32_t> ParameterIds(XmlNode* node, const std::string& title, DeclarativeUI::BuildContext& context)
{
    if (node->first_attribute("param") == nullptr && node->first_node("multiple_params") == nullptr)
        return {};
    const auto parameters = DeclarativeUI::ResolveParamAttribute(node, title, context, "param");
    std::vector<std::uint32_t> ids = parameters.ids;
    if (ids.empty() && parameters.id != DeclarativeUI::kNoParameter)
        ids.push_back(parameters.id);
    ids.erase(std::remove(ids.begin(), ids.end(), DeclarativeUI::kNoParameter), ids.end());
    return ids;
}

} // namespace

MultipleStepComponentAnimator::MultipleStepComponentAnimator(const std::string& title,
                                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                                             const std::vector<std::uint32_t>& ids, SmartComponent* root)
    : ISmartComponentListener(title), IViewControlled(generator, ids), mRoot(root), mClock(SteadyNanoseconds)
{
    if (ids.size() == 1) {
        mDisableId = ids.front();
    } else {
        for (std::uint32_t id : ids) {
            const std::string name = GetParameterController(id).GetParamName();
            if (name.find("Disable") != std::string::npos)
                mDisableId = id;
            else if (name.find("Position") != std::string::npos)
                mPositionId = id;
        }
    }
    if (mRoot != nullptr)
        mRoot->AddListener(this);
    RegisterSignal("mscompanim_isrunning", e_void_int, &IsRunning);
    RegisterSignal("mscompanim_ended", e_void_void, &Ended);
    RegisterSignal("mscompanim_direction", e_void_int, &Direction);
    RegisterSlot<void(int)>("animate", e_void_int, [this](int v) { Animate(v); });
    RegisterSlot<void()>("animateVoid", e_void_void, [this] { Animate(1); });
    RegisterSlot<void()>("interuptVoid", e_void_void, [this] { Interrupt(); });
}

MultipleStepComponentAnimator::~MultipleStepComponentAnimator()
{
    stopTimer();
    if (mRoot != nullptr)
        mRoot->RemoveListener(this);
    for (const auto& [widget, steps] : mSteps)
        widget->RemoveListener(this);
}

std::unique_ptr<MultipleStepComponentAnimator> MultipleStepComponentAnimator::Create(
    const void* node, const std::string& title, DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    SmartComponent* root = lookup.GetRootComponent();
    if (const auto* component = element->first_attribute("component")) {
        const std::string name(XMLUtils::ValueOf(component));
        root = lookup.FindComponent(name);
        if (root == nullptr)
            throw CException("The Animator root component " + name + " has not been found.",
                             "jucequorvellib/src/actions/MultipleStepComponentAnimator", __LINE__);
    }
    auto animator = std::make_unique<MultipleStepComponentAnimator>(title, context.mGenerator,
                                                                    ParameterIds(element, title, context), root);
    if (const auto* oneWay = element->first_attribute("is-one-way"))
        animator->mOneWay = ResolveBoolAttribute(XMLUtils::ValueOf(oneWay), XMLUtils::NameOf(element), "is-one-way",
                                                 context.mDoubleConstants);
    const auto expression = [&](const XmlNode* step, const char* name) {
        const auto* attribute = step->first_attribute(name);
        return attribute == nullptr ? 0.0
                                    : ArithmeticExpression(XMLUtils::ValueOf(attribute)).Evaluate(context.mDoubleConstants);
    };
    for (XmlNode* child = element->first_node("smartcomponent"); child != nullptr;
         child = child->next_sibling("smartcomponent")) {
        const auto* titleAttribute = child->first_attribute("title");
        RequireAttribute(titleAttribute, __FILE__, __LINE__, "title");
        const std::string name = context.SubstituteConstants(std::string(XMLUtils::ValueOf(titleAttribute)));
        SmartComponent* widget = lookup.FindComponent(name);
        if (widget == nullptr)
            throw CException("[MultipleStepComponentAnimator] Unknown component " + name, "Create", __LINE__);
        std::vector<Step> steps;
        for (const XmlNode* stepNode = child->first_node("step"); stepNode != nullptr;
             stepNode = stepNode->next_sibling("step")) {
            const auto* time = stepNode->first_attribute("time-ms");
            if (time == nullptr)
                continue;
            Step step;
            step.duration = ActionLogic::ReadNumberPrefix(XMLUtils::ValueOf(time));
            if (const auto* easing = stepNode->first_attribute("easing"))
                step.easing = Easing::FromName(XMLUtils::ValueOf(easing));
            step.noStart = expression(stepNode, "no-start") != 0.0;
            step.initial = {expression(stepNode, "initial-pos-x"), expression(stepNode, "initial-pos-y"),
                            expression(stepNode, "initial-width"), expression(stepNode, "initial-height")};
            step.final = {expression(stepNode, "final-pos-x"), expression(stepNode, "final-pos-y"),
                          expression(stepNode, "final-width"), expression(stepNode, "final-height")};
            if (const auto* toFront = stepNode->first_attribute("to-front"))
                step.toFront = xml_tools::ParseBool(XMLUtils::ValueOf(toFront), "step", "to-front");
            if (const auto* image = stepNode->first_attribute("draw-as-image"))
                step.drawAsImage = xml_tools::ParseBool(XMLUtils::ValueOf(image), "step", "draw-as-image");
            steps.push_back(step);
        }
        std::optional<int> initial;
        if (child->first_attribute("init-step") != nullptr)
            initial = static_cast<int>(expression(child, "init-step"));
        animator->AddWidget(widget, std::move(steps), initial);
    }
    return animator;
}

void MultipleStepComponentAnimator::AddWidget(SmartComponent* widget, std::vector<Step> steps,
                                              std::optional<int> initialStep)
{
    auto& list = mSteps[widget];
    list.insert(list.end(), steps.begin(), steps.end());
    if (initialStep)
        mInitialSteps[widget] = *initialStep;
    // A widget destroyed before the action must leave its maps.
    widget->AddListener(this);
}

StepRect MultipleStepComponentAnimator::InPixels(const StepRect& fractions) const
{
    if (mRoot == nullptr)
        return {};
    return fractions.Scaled(mRoot->getWidth(), mRoot->getHeight());
}

void MultipleStepComponentAnimator::SetTransformFor(SmartComponent& widget, const StepRect& pixels) const
{
    const juce::Rectangle<int> b = widget.getBounds();
    const auto t = ActionLogic::TransformTo(pixels, b.getX(), b.getY(), b.getWidth(), b.getHeight());
    widget.setTransform(juce::AffineTransform(t.sx, 0.0F, t.tx, 0.0F, t.sy, t.ty));
}

void MultipleStepComponentAnimator::PlaceAtStep(SmartComponent* widget, int index, bool final)
{
    const auto found = mSteps.find(widget);
    if (found == mSteps.end() || index < 0 || static_cast<std::size_t>(index) >= found->second.size())
        return;
    const Step& step = found->second[static_cast<std::size_t>(index)];
    if (step.toFront)
        widget->toFront(false);
    SetTransformFor(*widget, InPixels(final ? step.final : step.initial));
    mCurrentSteps[widget] = index;
}

void MultipleStepComponentAnimator::AnimateComponent(SmartComponent* widget, int d)
{
    if (d == 0 && mOneWay)
        return;
    const std::vector<Step>& steps = mSteps[widget];
    // A widget without a usable step has nothing to move through.
    if (steps.empty())
        return;
    if (mDisabled) {
        if (d == 0)
            PlaceAtStep(widget, 0, false);
        else
            PlaceAtStep(widget, static_cast<int>(steps.size()) - 1, true);
        return;
    }
    const auto run = mRuns.find(widget);
    if (run != mRuns.end()) {
        RunState& state = run->second;
        if (!state.running)
            return;
        state.direction = 1 - state.direction;
        std::swap(state.from, state.to);
        state.elapsed = std::max(0.0, state.duration - state.elapsed);
        return;
    }
    if (steps.front().drawAsImage)
        widget->SetSnapshotMode(true, true);
    if (d != 0)
        StartStep(widget, d, -1);
    else
        StartStep(widget, 0, static_cast<int>(steps.size()));
}

void MultipleStepComponentAnimator::StartStep(SmartComponent* widget, int d, int index)
{
    const std::vector<Step>& steps = mSteps[widget];
    const int next = d == 1 ? index + 1 : index - 1;
    RunState& state = mRuns[widget];
    if (next >= 0 && next < static_cast<int>(steps.size())) {
        mCurrentSteps[widget] = next;
        const Step& step = steps[static_cast<std::size_t>(next)];
        const StepRect target = InPixels(d != 0 ? step.final : step.initial);
        StepRect start = InPixels(d != 0 ? step.initial : step.final);
        if (step.noStart) {
            const auto b = widget->getBoundsInParent();
            start = {static_cast<double>(b.getX()), static_cast<double>(b.getY()), static_cast<double>(b.getWidth()),
                     static_cast<double>(b.getHeight())};
        }
        if (step.toFront)
            widget->toFront(false);
        state = RunState{next, d, start, target, step.duration, step.easing, 0, 0.0, true};
        return;
    }
    state.running = false;
    state.from = state.to = {-1.0, -1.0, -1.0, -1.0};
    state.duration = 0.0;
    if (!steps.empty() && steps.front().drawAsImage) {
        widget->SetSnapshotMode(false, true);
        widget->RepaintPaintingBounds();
    }
}

void MultipleStepComponentAnimator::Animate(int value)
{
    mDirection = value > 0;
    stopTimer();
    // A negative request is a backward one.
    const int d = std::clamp(value, 0, 1);
    for (const auto& [widget, steps] : mSteps)
        AnimateComponent(widget, d);
    Direction(d);
    timerCallback();
}

void MultipleStepComponentAnimator::Interrupt()
{
    mRuns.clear();
    if (isTimerRunning()) {
        stopTimer();
        IsRunning(0);
    }
}

void MultipleStepComponentAnimator::timerCallback()
{
    if (mDisabled) {
        stopTimer();
        IsRunning(0);
        Ended();
        return;
    }
    if (mRuns.empty())
        return;
    const std::int64_t now = mClock();
    for (auto& [widget, state] : mRuns) {
        if (!state.running)
            continue;
        if (state.lastTick != 0)
            state.elapsed += static_cast<double>((now - state.lastTick) / 1000000);
        state.lastTick = now;
        if (state.from.x != state.to.x || state.from.y != state.to.y) {
            const double p = state.duration != 0.0 ? std::min(1.0, state.elapsed / state.duration) : 1.0;
            const double e = Easing::Apply(static_cast<float>(p), state.easing);
            SetTransformFor(*widget, ActionLogic::InterpolateRect(state.from, state.to, e));
        }
        if (state.elapsed > state.duration || state.duration == 0.0)
            StartStep(widget, state.direction, state.stepIndex);
    }
    startTimer(kTickMs);
    IsRunning(1);
    if (std::none_of(mRuns.begin(), mRuns.end(), [](const auto& run) { return run.second.running; })) {
        mRuns.clear();
        stopTimer();
        IsRunning(0);
        Ended();
    }
}

void MultipleStepComponentAnimator::OnParamChanged(std::uint32_t id)
{
    const float v = std::clamp(GetParameterController(id).GetNormalizedValue(), 0.0F, 1.0F);
    if (static_cast<std::int64_t>(id) == mDisableId)
        mDisabled = v > 0.0F;
    if (static_cast<std::int64_t>(id) == mPositionId && (v >= 0.5F) != mDirection && mGuiLoaded) {
        mDirection = v >= 0.5F;
        stopTimer();
        for (const auto& [widget, steps] : mSteps)
            AnimateComponent(widget, mDirection ? 1 : 0);
        Direction(mDirection ? 1 : 0);
        timerCallback();
    }
}

void MultipleStepComponentAnimator::onAllGUILoaded()
{
    for (const auto& [widget, step] : mInitialSteps)
        if (step >= 0 && static_cast<std::size_t>(step) < mSteps[widget].size())
            PlaceAtStep(widget, step, false);
    mGuiLoaded = true;
    if (mPositionId >= 0) {
        const bool disabled = mDisabled;
        mDisabled = true;
        OnParamChanged(static_cast<std::uint32_t>(mPositionId));
        mDisabled = disabled;
    }
}

void MultipleStepComponentAnimator::onSmartComponentResized(SmartComponent* component)
{
    if (component != mRoot)
        return;
    for (const auto& [widget, steps] : mSteps) {
        const auto current = mCurrentSteps.find(widget);
        if (current != mCurrentSteps.end())
            PlaceAtStep(widget, current->second, mDirection);
    }
}

void MultipleStepComponentAnimator::onSmartComponentDestroyed(SmartComponent* component)
{
    if (component == mRoot) {
        stopTimer();
        mRoot = nullptr;
        mRuns.clear();
        return;
    }
    mSteps.erase(component);
    mInitialSteps.erase(component);
    mCurrentSteps.erase(component);
    mRuns.erase(component);
}

} // namespace Quorvel::JuceQuorvelLib
