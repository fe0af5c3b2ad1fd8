#pragma once

#include "basictools/ThreadName.h"
#include "engine/convolution/CommandQueue.h"

#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace Quorvel::dsp
{

class ResourceBase
{
public:
    virtual ~ResourceBase() = default;
    // Shared references to the held object (0 when none).
    virtual long UseCount() const = 0;
};

template <typename T>
class Resource final : public ResourceBase
{
public:
    explicit Resource(std::shared_ptr<T> object) : mObject(std::move(object)) {}
    long UseCount() const override { return mObject.use_count(); }

private:
    std::shared_ptr<T> mObject;
};

// The "Resource worker": runs the commands of its worker queue off the audio thread and keeps
// every registered object alive until nobody but the manager holds it, then destroys it on its
// own thread. The audio thread therefore only ever drops references and never frees memory.
// The owner drains the audio queue on its audio thread.
template <std::size_t Size, std::size_t Count>
class ResourceManager
{
public:
    using Queue = CommandQueue<Size, Count>;

    // Starts the worker. Throws std::system_error when the thread cannot be made.
    ResourceManager() { mWorker = std::thread([this] { Loop(); }); }

    ~ResourceManager()
    {
        Stop();
        mAudioQueue.Clear();
        mWorkerQueue.Clear();
        std::lock_guard<std::mutex> lock(mResourcesMutex);
        while (!mResources.empty())
            mResources.pop_back();
    }

    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    template <typename T>
    void AddResource(const std::shared_ptr<T>& object)
    {
        auto resource = std::make_unique<Resource<T>>(object);
        std::lock_guard<std::mutex> lock(mResourcesMutex);
        mResources.push_back(std::move(resource));
    }

    // Sets the stop flag and joins the worker; commands still queued stay queued.
    void Stop()
    {
        mStop.exchange(true, std::memory_order_acq_rel);
        if (mWorker.joinable())
            mWorker.join();
    }

    // Whether the worker still runs commands (false once Stop was asked).
    bool IsRunning() const { return !mStop.load(std::memory_order_acquire); }

    Queue& WorkerQueue() { return mWorkerQueue; }
    Queue& AudioQueue() { return mAudioQueue; }

    std::size_t ResourceCount()
    {
        std::lock_guard<std::mutex> lock(mResourcesMutex);
        return mResources.size();
    }

    // One sweep: destroys every resource that only the manager still holds.
    void Sweep()
    {
        std::lock_guard<std::mutex> lock(mResourcesMutex);
        for (auto it = mResources.begin(); it != mResources.end();)
        {
            if ((*it)->UseCount() < 2)
                it = mResources.erase(it);
            else
                ++it;
        }
    }

    static constexpr int kSleepMilliseconds = 10;

private:
    void Loop()
    {
        SetCurrentThreadName("Resource worker");
        while (!mStop.load(std::memory_order_acquire))
        {
            Sweep();
            while (mWorkerQueue.RunNext())
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kSleepMilliseconds));
        }
    }

    std::list<std::unique_ptr<ResourceBase>> mResources;
    std::mutex mResourcesMutex;
    Queue mWorkerQueue;
    Queue mAudioQueue;
    std::atomic<bool> mStop{false};
    std::thread mWorker;
};

} // namespace Quorvel::dsp
