#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <atomic>
#include <vector>

namespace Quorvel::Platform {

// The plug-in module's class factory: the host's first object. It holds the factory's
// information and the classes in registration order, answers the three versions of the class
// information and creates instances through each class's create function.
//
// One factory exists per process at a time: `AcquireFactory` hands it out (a new one with a
// reference count of 1 when there is none), and the release that reaches zero destroys it and
// clears the process-wide pointer, so a later call builds a fresh one.
class PluginFactory final : public Steinberg::IPluginFactory3
{
public:
    using CreateFunction = Steinberg::FUnknown* (*)(void* context);

    explicit PluginFactory(const Steinberg::PFactoryInfo& info);
    ~PluginFactory();

    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    // Adds a class after those already registered; false (and nothing added) when the table
    // cannot grow.
    bool registerClass(const Steinberg::PClassInfo2& info, CreateFunction create, void* context = nullptr);

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid, void** obj) override;
    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

    // The process-wide factory, with one more reference for the caller; `build` fills a newly
    // created one with its classes. Safe to call from several threads at once: they all get the
    // same object.
    using BuildFunction = void (*)(PluginFactory& factory);
    static PluginFactory* AcquireFactory(const Steinberg::PFactoryInfo& info, BuildFunction build);

private:
    struct ClassEntry
    {
        Steinberg::PClassInfo2 info;
        Steinberg::PClassInfoW infoW;
        CreateFunction create = nullptr;
        void* context = nullptr;
    };

    Steinberg::PFactoryInfo mInfo;
    std::vector<ClassEntry> mClasses;
    std::atomic<Steinberg::uint32> mRefCount{1};
    Steinberg::FUnknown* mHostContext = nullptr;
};

} // namespace Quorvel::Platform
