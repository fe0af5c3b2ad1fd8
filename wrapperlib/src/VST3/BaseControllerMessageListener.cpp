#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <exception>

namespace Quorvel::WrapperLib {

namespace {

template <class Fn>
void RunGuarded(const char* what, Fn&& fn)
{
    try
    {
        fn();
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("internal", CLog::kError, "[BaseControllerMessageListener] ", what, " failed: ", e.what());
    }
    catch (...)
    {
        CLog::Instance()->Log("internal", CLog::kError, "[BaseControllerMessageListener] ", what,
                              " failed: unknown exception");
    }
}

} // namespace

BaseControllerMessageListener::BaseControllerMessageListener(BaseController* owner, std::size_t capacity)
    : mOwner(owner)
    , mQueue(capacity)
{
    startTimer(kHandOffTimer, kHandOffIntervalMs);
}

BaseControllerMessageListener::~BaseControllerMessageListener()
{
    DetachOwner();
    cancelPendingUpdate();
    for (int id = kEngineSwapTimer; id <= kHandOffTimer; ++id)
        stopTimer(id);
}

bool BaseControllerMessageListener::Post(std::int32_t code, std::int32_t first, std::uint32_t second,
                                         ParamValue& value) noexcept
{
    if (!mQueue.TryPush(code, first, second, value))
        return false;
    if (!RealtimeThreadScope::IsRealtimeThread())
        triggerAsyncUpdate();
    return true;
}

void BaseControllerMessageListener::Drain()
{
    if (const std::uint64_t dropped = mQueue.TakeDroppedCount())
        CLog::Instance()->Log("internal", CLog::kError, "[BaseControllerMessageListener] message queue full: ",
                              dropped, " messages lost");
    // Only what was queued when the drain began: messages posted meanwhile wait for the next one.
    PostMessageToMessageQueue message;
    for (std::size_t n = mQueue.GetCapacity(); n > 0 && mQueue.TryPop(message); --n)
    {
        HandleMessage(message);
        message.mValue = ParamValue();
    }
}

void BaseControllerMessageListener::HandleMessage(PostMessageToMessageQueue& message)
{
    BaseController* owner = mOwner.load(std::memory_order_acquire);
    if (owner == nullptr)
        return;
    RunGuarded("message", [&] {
        switch (message.mCode)
        {
        case eSetParamValue:
            owner->SetParamValue(message.mFirstValue, message.mSecondValue, message.mValue);
            break;
        case eSetParamValueIfChanged:
            owner->PostToMessageThread(message.mFirstValue, message.mSecondValue, message.mValue);
            break;
        case eLoadState:
            owner->ApplyHostStateOnMessageThread();
            break;
        case eRefreshSlots:
            owner->RefreshSlots(0, message.mFirstValue);
            break;
        case eNotifySamplerateUnsupported:
            owner->NotifySamplerateUnsupported();
            break;
        case eLoadMonoStereoDefaultPreset:
            owner->LoadMonoStereoDefaultPreset(message.mValue);
            break;
        case eSetParamNormalizedFromHost:
            if (message.mValue.IsFloat())
                owner->ApplyHostValue(message.mSecondValue, static_cast<double>(message.mValue.GetFloat()));
            break;
        default:
            break;
        }
    });
    mHandled.fetch_add(1, std::memory_order_release);
}

void BaseControllerMessageListener::timerCallback(int timerId)
{
    BaseController* owner = mOwner.load(std::memory_order_acquire);
    if (owner == nullptr)
        return;
    switch (timerId)
    {
    case kEngineSwapTimer:
    {
        bool busy = false;
        RunGuarded("engine swap", [&] { busy = owner->FinishEngineSwaps(); });
        if (!busy)
            stopTimer(kEngineSwapTimer);
        break;
    }
    case kHardwareSyncTimer:
        RunGuarded("hardware sync", [&] { owner->SyncPresetWithHardware(true); });
        stopTimer(kHardwareSyncTimer);
        break;
    case kEditorFocusTimer:
        RunGuarded("editor focus", [&] { FocusEditor(); });
        break;
    case kKeyboardScreenTimer:
        RunGuarded("keyboard screen", [&] { owner->ShowKeyboardScreenOnce(); });
        break;
    case kHandOffTimer:
        Drain();
        RunGuarded("processing", [&] { owner->OnProcessingTimer(); });
        break;
    default:
        break;
    }
}

void BaseControllerMessageListener::FocusEditor()
{
    BaseController* owner = mOwner.load(std::memory_order_acquire);
    auto* editor = owner != nullptr ? static_cast<juce::Component*>(owner->GetEditorRootComponent()) : nullptr;
    if (editor == nullptr)
        return;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == editor || (focused != nullptr && editor->isParentOf(focused)))
    {
        mEditorFocusTries = 0;
        stopTimer(kEditorFocusTimer);
        return;
    }
    if (++mEditorFocusTries > kMaxEditorFocusTries)
    {
        CLog::Instance()->Log("gui", CLog::kWarning, "[BaseControllerMessageListener] the editor did not get the focus");
        mEditorFocusTries = 0;
        stopTimer(kEditorFocusTimer);
        return;
    }
    editor->grabKeyboardFocus();
}

} // namespace Quorvel::WrapperLib
