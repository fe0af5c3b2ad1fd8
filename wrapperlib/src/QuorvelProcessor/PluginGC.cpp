#include "wrapperlib/src/QuorvelProcessor/PluginGC.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/QuorvelProcessor/CTiming.h"

#include <exception>

namespace Quorvel::WrapperLib {

PluginGC::PluginGC()
{
    mDisposalQueue.reserve(10);
}

PluginGC::~PluginGC()
{
    Stop();
    std::lock_guard<std::mutex> lock(mDisposalMutex);
    DestroyQueued();
}

void PluginGC::Dispose(PlugInSlot&& record)
{
    {
        std::lock_guard<std::mutex> lock(mDisposalMutex);
        mDisposalQueue.push_back(std::move(record));
    }
    Wake();
}

void PluginGC::Execute()
{
    CTiming timing("PluginGC::Execute ", "timing", CLog::kNotice, true);
    std::lock_guard<std::mutex> lock(mDisposalMutex);
    DestroyQueued();
}

std::size_t PluginGC::GetQueuedCount() const
{
    std::lock_guard<std::mutex> lock(mDisposalMutex);
    return mDisposalQueue.size();
}

void PluginGC::DestroyQueued()
{
    while (!mDisposalQueue.empty())
    {
        // An engine that fails while going away must not take the host with it.
        try
        {
            mDisposalQueue.back().Clear();
        }
        catch (const std::exception& e)
        {
            CLog::Instance()->Log("exit", CLog::kError, "Engine destruction failed: ", e.what());
        }
        catch (...)
        {
            CLog::Instance()->Log("exit", CLog::kError, "Engine destruction failed");
        }
        mDisposalQueue.pop_back();
    }
}

} // namespace Quorvel::WrapperLib
