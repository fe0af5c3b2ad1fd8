#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace Quorvel::test {

// The host's side: the frame of the editor window with its run loop.
class FakeHostFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* size) override
    {
        mResizes.push_back(*size);
        // A host confirms the size it gave.
        return view->onSize(size);
    }
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        mHandlers.emplace_back(handler, fd);
        ++mRegistrations;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        std::erase_if(mHandlers, [handler](const auto& entry) { return entry.first == handler; });
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler*, Steinberg::Linux::TimerInterval) override
    {
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler*) override
    {
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Steinberg::IPlugFrame::iid, Steinberg::IPlugFrame)
        QUERY_INTERFACE(iid, obj, Steinberg::Linux::IRunLoop::iid, Steinberg::Linux::IRunLoop)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // The host's UI loop for `ms` milliseconds: wait on the registered descriptors, call their
    // handlers.
    void Pump(int ms)
    {
        PumpUntil([] { return false; }, ms);
    }

    // The same until `done` answers true (checked after every wait); false when time ran out.
    template <class Done>
    bool PumpUntil(Done&& done, int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline)
        {
            PumpOnce(5);
            if (done())
                return true;
        }
        return false;
    }

    void PumpOnce(int timeoutMs)
    {
        const auto handlers = mHandlers;
        std::vector<pollfd> fds;
        for (const auto& entry : handlers)
            fds.push_back({entry.second, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), timeoutMs) <= 0)
            return;
        for (std::size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 &&
                std::find(mHandlers.begin(), mHandlers.end(), handlers[i]) != mHandlers.end())
                handlers[i].first->onFDIsSet(handlers[i].second);
    }

    std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> mHandlers;
    std::vector<Steinberg::ViewRect> mResizes;
    int mRegistrations = 0;
};

} // namespace Quorvel::test
