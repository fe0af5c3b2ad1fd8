#include "jucequorvellib/src/Preset/IPresetManagerMessageListener.h"

namespace Quorvel::JuceQuorvelLib {

IPresetManagerMessageListener::IPresetManagerMessageListener(IPresetManager& manager) : mManager(manager)
{
    mManager.SetMessagePoster(this);
}

IPresetManagerMessageListener::~IPresetManagerMessageListener() { mManager.SetMessagePoster(nullptr); }

void IPresetManagerMessageListener::Post(int kind)
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        handleMessage(Message(kind));
        return;
    }
    postMessage(new Message(kind));
}

void IPresetManagerMessageListener::handleMessage(const juce::Message& message)
{
    if (const auto* preset = dynamic_cast<const Message*>(&message))
        mManager.DeliverPresetMessage(preset->mKind);
}

} // namespace Quorvel::JuceQuorvelLib
