#include "jucequorvellib/src/actions/BuiltInActions.h"

#include "jucequorvellib/src/DeclarativeUI/GuiBuild.h"
#include "jucequorvellib/src/actions/DataDispatcher.h"
#include "jucequorvellib/src/actions/DiscreteConstantConverter.h"
#include "jucequorvellib/src/actions/DiscreteParamConverter.h"
#include "jucequorvellib/src/actions/DiscreteSignalConverter.h"
#include "jucequorvellib/src/actions/FilePathFormatter.h"
#include "jucequorvellib/src/actions/FunctionGenerator.h"
#include "jucequorvellib/src/actions/LinkedComponentParamDispatcher.h"
#include "jucequorvellib/src/actions/MouseDispatcher.h"
#include "jucequorvellib/src/actions/MultiComponentListener.h"
#include "jucequorvellib/src/actions/ParamChangedNotifier.h"
#include "jucequorvellib/src/actions/Positionner.h"
#include "jucequorvellib/src/actions/RelativePositionner.h"
#include "jucequorvellib/src/actions/SignalDispatcher.h"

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

// Actions that also look up built components and earlier actions by name.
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
        factory.Register("param_changed_notifier", FromContext<ParamChangedNotifier>());
    });
}

} // namespace Quorvel::JuceQuorvelLib
