#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"

#include "basictools/ThreadName.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace Quorvel::WrapperLib {

namespace {

// The plug-in's own message loop, as hosts without a run loop for plug-ins need it.
class PrivateMessageThread
{
public:
    PrivateMessageThread()
    {
        std::promise<void> ready;
        auto started = ready.get_future();
        mThread = std::thread([this, &ready] {
            SetCurrentThreadName("Quorvel Messages");
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
            ready.set_value();
            while (!mExit.load(std::memory_order_acquire))
                if (!juce::dispatchNextMessageOnSystemQueue(true))
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        started.wait();
    }
    ~PrivateMessageThread()
    {
        mExit.store(true, std::memory_order_release);
        mThread.join();
        // The runtime is shut down from the thread that stopped the loop.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

private:
    std::atomic<bool> mExit{false};
    std::thread mThread;
};

int gUserCount = 0;
bool gOwnsRuntime = false;
// Counted like every other user of JUCE's runtime in the module (the engine drain timers hold
// one too), so that none of them shuts it down under the others.
std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gRuntime;
std::unique_ptr<PrivateMessageThread> gMessageThread;

} // namespace

BaseControllerInitFirst::BaseControllerInitFirst()
{
    if (gUserCount++ > 0)
        return;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        gOwnsRuntime = false;
        return;
    }
    gOwnsRuntime = true;
    gRuntime = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    gMessageThread = std::make_unique<PrivateMessageThread>();
}

BaseControllerInitFirst::~BaseControllerInitFirst()
{
    if (--gUserCount > 0 || !gOwnsRuntime)
        return;
    gMessageThread.reset();
    gRuntime.reset();
    gOwnsRuntime = false;
}

int BaseControllerInitFirst::GetUserCount() { return gUserCount; }

bool BaseControllerInitFirst::HasPrivateMessageThread() { return gMessageThread != nullptr; }

void BaseControllerInitFirst::AdoptCallingThread()
{
    gMessageThread.reset();
    if (auto* manager = juce::MessageManager::getInstanceWithoutCreating())
        manager->setCurrentThreadAsMessageThread();
}

void BaseControllerInitFirst::ResumePrivateThread()
{
    if (!gOwnsRuntime || gUserCount == 0 || gMessageThread != nullptr)
        return;
    gMessageThread = std::make_unique<PrivateMessageThread>();
}

bool BaseControllerInitFirst::OwnsRuntime() { return gOwnsRuntime; }

} // namespace Quorvel::WrapperLib
