#pragma once

#include "basictools/ThreadName.h"

#include <atomic>
#include <string>
#include <thread>

namespace Quorvel
{

// A named background thread that sleeps until it is woken and then lets its owner drain work:
// Derived implements `void DoWork()`, called once after every wake-up (several wake-ups while
// it works collapse into one more call). The engine's convolution workers and the plug-in's
// preset loader are built on it.
//
//     class Loader : public WorkerThread<Loader>
//     {
//     public:
//         ~Loader() override { Stop(); }   // before the members DoWork uses go away
//         void DoWork() { ...drain a queue... }
//     };
//     loader.Start("AsyncPresetLoader"); ... loader.Wake(); ... loader.Stop();
//
// Wake() may be called from the audio thread: it stores a flag and wakes the sleeper through the
// kernel's futex (C++20 atomic wait), so it takes no lock and allocates nothing, and a wake-up
// sent while the worker is between its check and its sleep is never lost. Stop() lets the
// worker drain once more, then joins it. A stopped worker may be started again.
template <class Derived>
class WorkerThread
{
public:
    WorkerThread() = default;
    // Derived classes stop the thread in their own destructor, while their members still exist;
    // this one only catches owners that forgot.
    virtual ~WorkerThread() { Stop(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread under `name`. Throws std::system_error when no thread can be made.
    void Start(std::string name)
    {
        Stop();
        mStop.store(false, std::memory_order_release);
        mWake.store(0, std::memory_order_release);
        mThread = std::thread([this, threadName = std::move(name)] { Loop(threadName); });
    }

    // Sets the stop flag, wakes the worker, lets it drain once more and joins it. Never call it
    // from DoWork or from a real-time thread.
    void Stop()
    {
        if (!mThread.joinable())
            return;
        mStop.exchange(true, std::memory_order_acq_rel);
        Wake();
        mThread.join();
    }

    void Wake()
    {
        mWake.exchange(1, std::memory_order_acq_rel);
        mWake.notify_one();
    }

    bool IsRunning() const { return mThread.joinable(); }
    bool IsStopRequested() const { return mStop.load(std::memory_order_acquire); }

private:
    void Loop(const std::string& name)
    {
        SetCurrentThreadName(name);
        // No early return on a stop that came before the first pass: its wake-up still gets the drain.
        for (;;)
        {
            while (mWake.exchange(0, std::memory_order_acq_rel) == 0)
                mWake.wait(0, std::memory_order_acquire);
            // Read before the drain: a stop that arrived with this wake-up still gets its drain.
            const bool stopping = mStop.load(std::memory_order_acquire);
            static_cast<Derived*>(this)->DoWork();
            if (stopping)
                return;
        }
    }

    std::thread mThread;
    std::atomic<bool> mStop{false};
    // An int: the futex wait works on 32-bit words without the library's fallback lock.
    std::atomic<int> mWake{0};
};

} // namespace Quorvel
