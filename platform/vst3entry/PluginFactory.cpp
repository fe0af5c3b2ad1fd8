#include "platform/vst3entry/PluginFactory.h"

#include <cstring>
#include <mutex>
#include <new>

namespace Quorvel::Platform {

using namespace Steinberg;

namespace {

// Guards the process-wide pointer against a first call racing another, and against a release
// reaching zero while another thread acquires.
std::mutex& FactoryMutex()
{
    static std::mutex m;
    return m;
}
PluginFactory* gFactory = nullptr;

bool ValidIndex(int32 index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

} // namespace

PluginFactory::PluginFactory(const PFactoryInfo& info)
    : mInfo(info)
{
}

PluginFactory::~PluginFactory()
{
    if (mHostContext != nullptr)
        mHostContext->release();
}

bool PluginFactory::registerClass(const PClassInfo2& info, CreateFunction create, void* context)
{
    try
    {
        ClassEntry entry;
        entry.info = info;
        entry.infoW.fromAscii(info);
        entry.create = create;
        entry.context = context;
        mClasses.push_back(entry);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

tresult PLUGIN_API PluginFactory::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid)
        || FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginFactory::addRef()
{
    return ++mRefCount;
}

uint32 PLUGIN_API PluginFactory::release()
{
    const uint32 left = --mRefCount;
    if (left != 0)
        return left;
    {
        std::lock_guard<std::mutex> lock(FactoryMutex());
        // Another thread may have acquired it again between the decrement and the lock.
        if (mRefCount.load() != 0)
            return mRefCount.load();
        if (gFactory == this)
            gFactory = nullptr;
    }
    delete this;
    return 0;
}

tresult PLUGIN_API PluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    std::memcpy(info, &mInfo, sizeof(PFactoryInfo));
    return kResultOk;
}

int32 PLUGIN_API PluginFactory::countClasses()
{
    return static_cast<int32>(mClasses.size());
}

tresult PLUGIN_API PluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (!ValidIndex(index, mClasses.size()))
        return kInvalidArgument;
    const PClassInfo2& c = mClasses[static_cast<std::size_t>(index)].info;
    std::memset(info, 0, sizeof(PClassInfo));
    std::memcpy(info->cid, c.cid, sizeof(TUID));
    info->cardinality = c.cardinality;
    std::memcpy(info->category, c.category, sizeof(info->category));
    std::memcpy(info->name, c.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (!ValidIndex(index, mClasses.size()))
        return kInvalidArgument;
    std::memcpy(info, &mClasses[static_cast<std::size_t>(index)].info, sizeof(PClassInfo2));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    if (info == nullptr)
        return kInvalidArgument;
    if (!ValidIndex(index, mClasses.size()))
        return kInvalidArgument;
    std::memcpy(info, &mClasses[static_cast<std::size_t>(index)].infoW, sizeof(PClassInfoW));
    return kResultOk;
}

tresult PLUGIN_API PluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (cid == nullptr || iid == nullptr)
        return kInvalidArgument;
    for (const ClassEntry& entry : mClasses)
    {
        if (std::memcmp(entry.info.cid, cid, sizeof(TUID)) != 0)
            continue;
        FUnknown* instance = entry.create != nullptr ? entry.create(entry.context) : nullptr;
        if (instance == nullptr)
            return kOutOfMemory;
        // The create function's reference is handed over to the interface asked for.
        const tresult result = instance->queryInterface(iid, obj);
        instance->release();
        if (result != kResultOk)
            *obj = nullptr;
        return result;
    }
    return kNoInterface;
}

tresult PLUGIN_API PluginFactory::setHostContext(FUnknown* context)
{
    if (context != nullptr)
        context->addRef();
    if (mHostContext != nullptr)
        mHostContext->release();
    mHostContext = context;
    return kResultOk;
}

PluginFactory* PluginFactory::AcquireFactory(const PFactoryInfo& info, BuildFunction build)
{
    std::lock_guard<std::mutex> lock(FactoryMutex());
    if (gFactory != nullptr)
    {
        gFactory->addRef();
        return gFactory;
    }
    auto* factory = new (std::nothrow) PluginFactory(info);
    if (factory == nullptr)
        return nullptr;
    if (build != nullptr)
        build(*factory);
    gFactory = factory;
    return factory;
}

} // namespace Quorvel::Platform
