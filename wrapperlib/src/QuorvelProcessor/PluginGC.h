#pragma once

#include "basictools/WorkerThread.h"
#include "wrapperlib/src/QuorvelProcessor/PlugInSlot.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace Quorvel::WrapperLib {

// Destroys engine instances on a thread of its own ("PluginGC"): terminating an engine and
// releasing its samples takes long, and neither the message thread nor the preset loader may
// wait for it. Records handed over are destroyed at the worker's next pass, newest first.
class PluginGC : public WorkerThread<PluginGC>
{
public:
    PluginGC();
    // Stops the worker (its last pass empties the queue) and destroys anything still queued.
    ~PluginGC() override;

    // Any thread but the audio thread: queues the record and wakes the worker.
    void Dispose(PlugInSlot&& record);

    // One pass: destroys every queued record, the last queued first.
    void Execute();
    void DoWork() { Execute(); }

    std::size_t GetQueuedCount() const;

private:
    void DestroyQueued();

    mutable std::mutex mDisposalMutex;
    std::vector<PlugInSlot> mDisposalQueue;
};

} // namespace Quorvel::WrapperLib
