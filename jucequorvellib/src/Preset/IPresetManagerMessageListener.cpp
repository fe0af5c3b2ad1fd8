#include "jucequorvellib/src/Preset/IPresetManagerMessageListener.h"

namespace Quorvel::JuceQuorvelLib {

IPresetManagerMessageListener::IPresetManagerMessageListener(IPresetManager& manager) : mManager(&manager)
{
    mManager->SetMessagePoster(this);
}

IPresetManagerMessageListener::~IPresetManagerMessageListener()
{
    if (mManager != nullptr)
        mManager->SetMessagePoster(nullptr);
}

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
    const auto* preset = dynamic_cast<const Message*>(&message);
    if (preset != nullptr && mManager != nullptr)
        mManager->DeliverPresetMessage(preset->mKind);
}

} // namespace Quorvel::JuceQuorvelLib
