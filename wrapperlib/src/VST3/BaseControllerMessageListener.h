#pragma once

#include "wrapperlib/src/VST3/ControllerMessageQueue.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

namespace Quorvel::WrapperLib {

class BaseController;

// The controller's one way onto the message thread: controller messages run there in posting
// order, and timers poll what completes later (an engine swap, the controller keyboard, the
// editor's focus). Every exception of a message or a timer is caught and logged here: the
// message thread belongs to the host.
//
// Posts from other threads go through a preallocated lock-free queue. A post from a thread that
// may block wakes the message thread at once; a real-time thread (RealtimeThreadScope) only
// queues, and the hand-off timer collects its messages within one tick.
class BaseControllerMessageListener : private juce::AsyncUpdater, public juce::MultiTimer
{
public:
    using PostMessageToMessageQueue = ControllerMessage;

    enum Code : std::int32_t
    {
        eSetParamValue = 0,
        eSetParamValueIfChanged = 1,
        eLoadState = 2,
        eRefreshSlots = 3,
        eNotifySamplerateUnsupported = 4,
        eLoadMonoStereoDefaultPreset = 5,
        // A host value that arrived off the message thread (second value: the parameter id).
        eSetParamNormalizedFromHost = 6,
    };

    enum TimerId : int
    {
        kEngineSwapTimer = 0,
        kHardwareSyncTimer = 1,
        kEditorFocusTimer = 2,
        kKeyboardScreenTimer = 3,
        kHandOffTimer = 4,
    };
    static constexpr int kEngineSwapIntervalMs = 10;
    static constexpr int kHardwareSyncIntervalMs = 1000;
    static constexpr int kEditorFocusIntervalMs = 50;
    static constexpr int kKeyboardScreenIntervalMs = 1000;
    static constexpr int kHandOffIntervalMs = 20;
    // The editor gets the focus within this many tries or not at all (a host window may keep it).
    static constexpr int kMaxEditorFocusTries = 100;

    explicit BaseControllerMessageListener(BaseController* owner,
                                           std::size_t capacity = ControllerMessageQueue::kDefaultCapacity);
    ~BaseControllerMessageListener() override;
    BaseControllerMessageListener(const BaseControllerMessageListener&) = delete;
    BaseControllerMessageListener& operator=(const BaseControllerMessageListener&) = delete;

    // Any thread. Moves `value` into the queue; false when the queue is full (the value stays
    // with the caller; the loss is logged on the message thread).
    bool Post(std::int32_t code, std::int32_t first, std::uint32_t second, ParamValue& value) noexcept;
    // Message thread: runs one message now.
    void HandleMessage(PostMessageToMessageQueue& message);
    // Message thread: runs every message queued so far.
    void Drain();
    void timerCallback(int timerId) override;
    // Messages and timers are ignored from then on.
    void DetachOwner() { mOwner.store(nullptr, std::memory_order_release); }
    std::uint64_t GetHandledCount() const { return mHandled.load(std::memory_order_acquire); }

private:
    void handleAsyncUpdate() override { Drain(); }
    void FocusEditor();

    std::atomic<BaseController*> mOwner;
    ControllerMessageQueue mQueue;
    std::atomic<std::uint64_t> mHandled{0};
    int mEditorFocusTries = 0;
};

} // namespace Quorvel::WrapperLib
