#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Quorvel::WrapperLib {

// The plug-in's message loop served by the host's run loop (Linux). While the host's UI thread
// pumps JUCE's file descriptors (X11 connection, JUCE's message wake-up, timers posting there),
// that thread is JUCE's message thread and the plug-in's private dispatch thread stands still;
// when the last host loop lets go, the private thread takes over again, so timers keep running
// with no editor open.
//
// One handler per editor view, on the host's UI thread. It registers itself with the host loop
// for every descriptor JUCE's event loop reports, and again whenever that set changes.
class HostRunLoop : public Steinberg::Linux::IEventHandler
{
public:
    // The host's loop from its frame, or null when the frame offers none.
    static Steinberg::Linux::IRunLoop* FindRunLoop(Steinberg::IPlugFrame* frame);

    explicit HostRunLoop(Steinberg::Linux::IRunLoop* loop);
    ~HostRunLoop();
    HostRunLoop(const HostRunLoop&) = delete;
    HostRunLoop& operator=(const HostRunLoop&) = delete;

    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override;

    Steinberg::Linux::IRunLoop* GetLoop() const { return mLoop; }
    const std::vector<int>& GetRegisteredFds() const { return mFds; }
    // Handlers alive in the process (each one a host loop serving JUCE).
    static int GetActiveCount();

    // The view owns the handler; the host only borrows it between register and unregister.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class FdListener;
    void Register();
    void Unregister();

    Steinberg::Linux::IRunLoop* mLoop;
    std::vector<int> mFds;
    std::unique_ptr<FdListener> mListener;
};

} // namespace Quorvel::WrapperLib
