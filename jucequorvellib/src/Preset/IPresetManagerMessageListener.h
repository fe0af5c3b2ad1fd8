#pragma once

// Carries a preset manager's events to the JUCE message thread: delivered at once when posted
// on the message thread, otherwise queued as a message and delivered there later. Installs itself
// as the manager's poster for its lifetime; a message still queued when it is destroyed is
// dropped by JUCE.

#include "jucequorvellib/src/Preset/IPresetManager.h"

#include <juce_events/juce_events.h>

namespace Quorvel::JuceQuorvelLib {

class IPresetManagerMessageListener : public juce::MessageListener, public IPresetManager::IMessagePoster
{
public:
    class Message : public juce::Message
    {
    public:
        explicit Message(int kind) : mKind(kind) {}
        const int mKind;
    };

    explicit IPresetManagerMessageListener(IPresetManager& manager);
    ~IPresetManagerMessageListener() override;

    void Post(int kind) override;
    void OnManagerDestroyed() override { mManager = nullptr; }
    void handleMessage(const juce::Message& message) override;

private:
    // Null once the manager is gone: messages still queued for it are then dropped.
    IPresetManager* mManager;
};

} // namespace Quorvel::JuceQuorvelLib
