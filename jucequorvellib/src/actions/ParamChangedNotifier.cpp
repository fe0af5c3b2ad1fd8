#include "jucequorvellib/src/actions/ParamChangedNotifier.h"

#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuilderCreatorAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"

#include <algorithm>

namespace Quorvel::JuceQuorvelLib {

std::unique_ptr<ParamChangedNotifier> ParamChangedNotifier::Create(rapidxml::xml_node<char>* node,
                                                                   const std::string& title,
                                                                   DeclarativeUI::BuildContext& context)
{
    const DeclarativeUI::ParamAttributesWithExpectedNames parameters =
        DeclarativeUI::ResolveParamAttribute(node, title, context);
    std::vector<std::uint32_t> ids;
    if (parameters.id != DeclarativeUI::kNoParameter)
        ids.push_back(parameters.id);
    for (const std::uint32_t id : parameters.ids)
        if (id != DeclarativeUI::kNoParameter && std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
    return std::make_unique<ParamChangedNotifier>(title, context.mGenerator, ids,
                                                  DeclarativeUI::ReadNotifierInterval(node, context));
}

ParamChangedNotifier::ParamChangedNotifier(const std::string& title,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           const std::vector<std::uint32_t>& ids, int intervalMs)
    : ISmartComponentListener(title), IViewControlled(generator, ids), mIntervalMs(intervalMs)
{
    RegisterSignal<void()>("oneParamChanged", e_void_void, &mOneParamChanged);
}

ParamChangedNotifier::~ParamChangedNotifier()
{
    stopTimer();
}

void ParamChangedNotifier::OnParamChanged(std::uint32_t id)
{
    (void)id;
    if (!mPending)
        mOneParamChanged();
    mPending = true;
    // An interval of 0 or less would never fire: the burst then ends at the next message loop.
    startTimer(std::max(1, mIntervalMs));
}

void ParamChangedNotifier::timerCallback()
{
    EndQuietInterval();
}

void ParamChangedNotifier::EndQuietInterval()
{
    stopTimer();
    mPending = false;
}

} // namespace Quorvel::JuceQuorvelLib
