#include "wrapperlib/src/VST3/HostRunLoop.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace Quorvel::WrapperLib {

namespace {
std::atomic<int> gActiveLoops{0};
} // namespace

class HostRunLoop::FdListener : public juce::LinuxEventLoopInternal::Listener
{
public:
    explicit FdListener(HostRunLoop& owner) : mOwner(owner)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this);
    }
    ~FdListener() override { juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this); }
    void fdCallbacksChanged() override
    {
        mOwner.Unregister();
        mOwner.Register();
    }

private:
    HostRunLoop& mOwner;
};

Steinberg::Linux::IRunLoop* HostRunLoop::FindRunLoop(Steinberg::IPlugFrame* frame)
{
    if (frame == nullptr)
        return nullptr;
    Steinberg::Linux::IRunLoop* loop = nullptr;
    if (frame->queryInterface(Steinberg::Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) !=
            Steinberg::kResultOk ||
        loop == nullptr)
        return nullptr;
    return loop;
}

HostRunLoop::HostRunLoop(Steinberg::Linux::IRunLoop* loop) : mLoop(loop)
{
    // From now on the host's UI thread pumps JUCE: the private thread must stand still, or two
    // threads would read the same descriptors.
    if (gActiveLoops.fetch_add(1) == 0 && BaseControllerInitFirst::HasPrivateMessageThread())
        BaseControllerInitFirst::AdoptCallingThread();
    Register();
    mListener = std::make_unique<FdListener>(*this);
    CLog::Instance()->Log("gui", CLog::kNotice, "[HostRunLoop] the host's run loop serves ", mFds.size(),
                          " descriptors");
}

HostRunLoop::~HostRunLoop()
{
    mListener.reset();
    Unregister();
    mLoop->release();
    if (gActiveLoops.fetch_sub(1) == 1)
        BaseControllerInitFirst::ResumePrivateThread();
}

void HostRunLoop::Register()
{
    mFds = juce::LinuxEventLoopInternal::getRegisteredFds();
    for (int fd : mFds)
        mLoop->registerEventHandler(this, fd);
}

void HostRunLoop::Unregister()
{
    if (!mFds.empty())
        mLoop->unregisterEventHandler(this);
    mFds.clear();
}

void PLUGIN_API HostRunLoop::onFDIsSet(Steinberg::Linux::FileDescriptor fd)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    if (!manager->isThisTheMessageThread())
    {
        // Another thread pumps JUCE (a private loop came back): leave the descriptor to it.
        if (BaseControllerInitFirst::HasPrivateMessageThread())
            return;
        manager->setCurrentThreadAsMessageThread();
    }
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
}

Steinberg::tresult PLUGIN_API HostRunLoop::queryInterface(const Steinberg::TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::Linux::IEventHandler)
    QUERY_INTERFACE(iid, obj, Steinberg::Linux::IEventHandler::iid, Steinberg::Linux::IEventHandler)
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

int HostRunLoop::GetActiveCount() { return gActiveLoops.load(); }

} // namespace Quorvel::WrapperLib
