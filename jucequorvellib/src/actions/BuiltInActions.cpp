#include "jucequorvellib/src/actions/BuiltInActions.h"

#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/actions/ABComparison.h"
#include "jucequorvellib/src/actions/ClickAndDragSelector.h"
#include "jucequorvellib/src/actions/CopySelector.h"
#include "jucequorvellib/src/actions/DataDispatcher.h"
#include "jucequorvellib/src/actions/DiscreteConstantConverter.h"
#include "jucequorvellib/src/actions/DiscreteParamConverter.h"
#include "jucequorvellib/src/actions/DiscreteSignalConverter.h"
#include "jucequorvellib/src/actions/EnvelopePanelManager.h"
#include "jucequorvellib/src/actions/EnvelopeTabbedGroup.h"
#include "jucequorvellib/src/actions/ExclusiveComboboxValue.h"
#include "jucequorvellib/src/actions/FilePathFormatter.h"
#include "jucequorvellib/src/actions/FunctionGenerator.h"
#include "jucequorvellib/src/actions/GroupDispatcher.h"
#include "jucequorvellib/src/actions/GroupVoiceManager.h"
#include "jucequorvellib/src/actions/LinkedComponentParamDispatcher.h"
#include "jucequorvellib/src/actions/MouseDispatcher.h"
#include "jucequorvellib/src/actions/ModulationManager.h"
#include "jucequorvellib/src/actions/MouseBoundsScroll.h"
#include "jucequorvellib/src/actions/MsegPanelManager.h"
#include "jucequorvellib/src/actions/MultiEnvAutoZoom.h"
#include "jucequorvellib/src/actions/MultiComponentListener.h"
#include "jucequorvellib/src/actions/ParamBlockModifier.h"
#include "jucequorvellib/src/actions/ParamBlockSelector.h"
#include "jucequorvellib/src/actions/ParamCopier.h"
#include "jucequorvellib/src/actions/ParamChangedNotifier.h"
#include "jucequorvellib/src/actions/Positionner.h"
#include "jucequorvellib/src/actions/RelativePositionner.h"
#include "jucequorvellib/src/actions/SignalDispatcher.h"
#include "jucequorvellib/src/actions/Animation.h"
#include "jucequorvellib/src/actions/BuilderAccessibilityLayers.h"
#include "jucequorvellib/src/actions/TargetWidget.h"
#include "jucequorvellib/src/actions/ComponentAnimator.h"
#include "jucequorvellib/src/actions/ComponentFlasher.h"
#include "jucequorvellib/src/actions/Expression.h"
#include "jucequorvellib/src/actions/KnobMover.h"
#include "jucequorvellib/src/actions/Layout.h"
#include "jucequorvellib/src/actions/ResizableTabbedGroup.h"
#include "jucequorvellib/src/actions/SlidingTabbedGroupControlled.h"
#include "jucequorvellib/src/actions/MovingLayout.h"
#include "jucequorvellib/src/actions/MultipleStepComponentAnimator.h"
#include "jucequorvellib/src/actions/TabbedGroup.h"
#include "jucequorvellib/src/actions/UnisonPolyConstrainer.h"
#include "jucequorvellib/src/actions/ViewLinked.h"
#include "jucequorvellib/src/actions/ViewLinkedGroup.h"

#include <mutex>

namespace Quorvel::JuceQuorvelLib {

namespace {

using DeclarativeUI::ActionCreator;
using DeclarativeUI::SShared;
using XmlNode = rapidxml::xml_node<char>;

// Actions whose creation reads only the description and the build context.
template <typename Action>
ActionCreator FromContext()
{
    return [](XmlNode* node, const std::string& title, SShared& context) -> std::unique_ptr<ISmartComponentListener> {
        return Action::Create(node, title, context);
    };
}

// Actions that ask the builder's preset manager (through its parameter-controller generator).
template <typename Action>
ActionCreator WithPresetManager()
{
    return [](XmlNode* node, const std::string& title, SShared& context) -> std::unique_ptr<ISmartComponentListener> {
        return Action::Create(node, title, context.mGenerator != nullptr ? context.mGenerator->GetPresetManager() : nullptr,
                              context);
    };
}

// The tabs of a tabbed group, added by the builder once the group exists.
void WireTabs(ISmartComponentListener& action, XmlNode* node, const std::string&, SShared& context)
{
    BuildTabbedGroupActions(action, node, context, context);
}

// Actions that also look up built components, earlier actions and the root component.
template <typename Action>
ActionCreator WithLookup()
{
    return [](XmlNode* node, const std::string& title, SShared& context) -> std::unique_ptr<ISmartComponentListener> {
        return Action::Create(node, title, context, context);
    };
}

} // namespace

void RegisterBuiltInActions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& factory = DeclarativeUI::ActionFactory();
        factory.Register("mouse_dispatcher", WithLookup<MouseDispatcher>());
        factory.Register("positionner", WithLookup<Positionner>());
        factory.Register("relative-positionner", WithLookup<RelativePositionner>());
        factory.Register("multicomponentlistener", WithLookup<MultiComponentListener>());
        factory.Register("signal_dispatcher", WithLookup<SignalDispatcher>());
        factory.Register("data_dispatcher", FromContext<DataDispatcher>());
        factory.Register("discrete_param_converter", FromContext<DiscreteParamConverter>());
        factory.Register("discrete_signal_converter", FromContext<DiscreteSignalConverter>());
        factory.Register("discrete_constant_converter", FromContext<DiscreteConstantConverter>());
        factory.Register("linkedcompparamdispatcher", FromContext<LinkedComponentParamDispatcher>());
        factory.Register("function-generator", FromContext<FunctionGenerator>());
        factory.Register("file-path-formatter", FromContext<FilePathFormatter>());
        factory.Register("tabbed_group", WithLookup<TabbedGroup>());
        factory.Register("sliding_tabbed_group", WithLookup<SlidingTabbedGroupControlled>());
        factory.Register("resizable_tabbed_group", WithLookup<ResizableTabbedGroup>());
        factory.Register("layout", WithLookup<Layout>());
        factory.Register("component-flasher", WithLookup<ComponentFlasher>());
        factory.Register("animated-layout", WithLookup<AnimatedLayout>());
        factory.Register("component-animator", WithLookup<ComponentAnimator>());
        factory.Register("knob-mover", WithLookup<KnobMover>());
        factory.Register("animation", WithTargetWidget<Animation>());
        factory.Register("ms-component-animator", WithLookup<MultipleStepComponentAnimator>());
        factory.Register("expression", WithLookup<Expression>());
        factory.Register("click_and_drag_selector", WithLookup<ClickAndDragSelector>());
        factory.Register("exclusive_combobox", WithLookup<ExclusiveComboboxValue>());
        factory.Register("param_copier", FromContext<ParamCopier>());
        factory.Register("param_block_selector", WithLookup<ParamBlockSelector>());
        factory.Register("param_block_modifier", FromContext<ParamBlockModifier>());
        factory.Register("abcomparison", FromContext<ABComparison>());
        factory.Register("copyselector", WithLookup<CopySelector>());
        factory.Register("group_dispatcher", WithLookup<GroupDispatcher>());
        factory.Register("view_linked_group", FromContext<ViewLinkedGroup>());
        factory.Register("envelopepanelmanager", WithLookup<EnvelopePanelManager>());
        factory.Register("msegpanelmanager", WithLookup<MsegPanelManager>());
        factory.Register("env_tabbed_group", WithLookup<EnvelopeTabbedGroup>());
        factory.Register("unisonpolyconstrainer", FromContext<UnisonPolyConstrainer>());
        factory.Register("view_linked", WithPresetManager<ViewLinked>());
        factory.Register("view_linked_controlled", WithPresetManager<ViewLinkedControlled>());
        // The builder has no preset manager to hand over yet: new groups keep their settings.
        factory.Register("groupvoicemanager", [](XmlNode* node, const std::string& title, SShared& context) -> std::unique_ptr<ISmartComponentListener> {
            return GroupVoiceManager::Create(node, title, nullptr, context, context);
        });
        factory.Register("param_changed_notifier", FromContext<ParamChangedNotifier>());
        factory.Register("mouseboundsscroll", WithLookup<MouseBoundsScroll>());
        factory.Register("multienvautozoom", WithLookup<MultiEnvAutoZoom>());
        factory.Register("modulationmanager", WithLookup<ModulationManager>());
        auto& wirings = DeclarativeUI::ActionWiringFactory();
        wirings.Register("tabbed_group", WireTabs);
        wirings.Register("sliding_tabbed_group", WireTabs);
        wirings.Register("resizable_tabbed_group", WireTabs);
        DeclarativeUI::AccessibilityLayersFactory() = [] { return std::make_unique<BuilderAccessibilityLayers>(); };
    });
}

} // namespace Quorvel::JuceQuorvelLib
