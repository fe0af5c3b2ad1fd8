#pragma once

#include "support/TempFolder.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace Quorvel::test {

// Host objects live on the stack of a test: their reference counts are not used.
class FakeHostApplication : public Steinberg::Vst::IHostApplication
{
public:
    explicit FakeHostApplication(std::string name = "Fake Host") : mName(std::move(name)) {}

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        std::size_t i = 0;
        for (; i < mName.size() && i < 127; ++i)
            name[i] = static_cast<Steinberg::Vst::TChar>(mName[i]);
        name[i] = 0;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::Vst::IHostApplication)
        QUERY_INTERFACE(iid, obj, Steinberg::Vst::IHostApplication::iid, Steinberg::Vst::IHostApplication)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::string mName;
};

// Records the edit calls the controller makes on the host, in order, as "begin 5",
// "perform 5 0.25" (with the id the controller reports as being performed) and "end 5".
class RecordingComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
    std::function<std::uint32_t()> mPerformingId;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        Add("begin " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        std::ostringstream line;
        line << "perform " << id << " " << value;
        if (mPerformingId)
            line << " during " << mPerformingId();
        Add(line.str());
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        Add("end " + std::to_string(id));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        Add("restart " + std::to_string(flags));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::Vst::IComponentHandler)
        QUERY_INTERFACE(iid, obj, Steinberg::Vst::IComponentHandler::iid, Steinberg::Vst::IComponentHandler)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

private:
    void Add(std::string line)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(std::move(line));
    }
    mutable std::mutex mMutex;
    std::vector<std::string> mCalls;
};

// Every value a parameter's listeners were told, with the reason.
class RecordingListener : public WrapperLib::IParamListener
{
public:
    struct Change
    {
        std::uint32_t mId;
        float mValue;
        int mSource;
    };
    void OnParamChanged(std::uint32_t id, const WrapperLib::ParamValue& value, int source) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mChanges.push_back({id, value.IsFloat() ? value.GetFloat() : -100.0f, source});
    }
    std::vector<Change> Changes() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mChanges;
    }

private:
    mutable std::mutex mMutex;
    std::vector<Change> mChanges;
};

// Runs `fn` on the message thread and waits for it.
inline void RunOnMessageThread(const std::function<void()>& fn)
{
    auto* manager = juce::MessageManager::getInstance();
    if (manager->isThisTheMessageThread())
    {
        fn();
        return;
    }
    manager->callFunctionOnMessageThread(
        [](void* data) -> void* {
            (*static_cast<const std::function<void()>*>(data))();
            return nullptr;
        },
        const_cast<std::function<void()>*>(&fn));
}

// A controller over a description written into a fresh folder (contents files are read once per
// path, so every test gets its own path and instrument id).
class ControllerTest : public ::testing::Test
{
protected:
    static std::uint32_t NewInstrumentId()
    {
        static std::atomic<std::uint32_t> next{5000};
        return next++;
    }

    static std::string HarloweDescription()
    {
        std::ifstream in(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe.xml");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A description with a list, a continuous and a data-less internal parameter, and the two
    // host parameters every description must close with.
    static std::string SmallDescription(const std::string& extraVst = "", const std::string& extraInternal = "")
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<rootnode version=\"1.0.0\">\n"
               "  <processor instance=\"Engine\" libname=\"harloweProcessor\" libpath=\".\"/>\n"
               "  <vst>\n"
               "    <param name=\"Volume\" display_name=\"Volume\" unit=\"dB\" mapping=\"linear\" mapping-min=\"-60\" "
               "mapping-max=\"6\" mapping-precision=\"1\" defaultvalnorm=\"0.5\"/>\n"
               "    <param name=\"Mode\" display_name=\"Mode\" default_item=\"0\">\n"
               "      <item text=\"Soft\"/><item text=\"Medium\"/><item text=\"Hard\"/>\n"
               "    </param>\n" +
               extraVst +
               "    <param name=\"VST3_CtrlAllSoundsOff\" automatable=\"0\"/>\n"
               "    <param name=\"VST3_CtrlAllNotesOff\" automatable=\"0\"/>\n"
               "  </vst>\n"
               "  <internal>\n"
               "    <param name=\"Variations\" default_item=\"0\"><item text=\"A\"/><item text=\"B\"/></param>\n" +
               extraInternal +
               "  </internal>\n"
               "</rootnode>\n";
    }

    // Writes "Harlowe.xml" (and an empty GUI description), finds it as the bundle "Harlowe.so"
    // would, and initializes the controller with the fake host. A second instance in one test
    // needs a folder of its own.
    Steinberg::IPtr<WrapperLib::BaseController> Make(const std::string& description,
                                                     const std::string& hostName = "Fake Host",
                                                     TempFolder* folder = nullptr)
    {
        TempFolder& where = folder != nullptr ? *folder : mFolder;
        // The process-wide processor list takes one description's processors at a time.
        WrapperLib::ProcessorDescriptors::Instance()->Clear();
        where.WriteText("resources/Harlowe.xml", description);
        where.WriteText("resources/Harlowe_gui.xml", "<gui/>");
        Resources::Instance()->SetResourcesFolder((where.Path() / "resources").string());
        auto controller = Steinberg::owned(new WrapperLib::BaseController(NewInstrumentId()));
        controller->LoadDescriptionXml("Harlowe.so");
        // The accessibility setting is the user's, for every instance: tests keep their own.
        controller->SetAccessibilityStatePath((where.Path() / "AccessibilityState.txt").string());
        mHost = std::make_unique<FakeHostApplication>(hostName);
        EXPECT_EQ(controller->initialize(mHost.get()), Steinberg::kResultOk);
        controller->setComponentHandler(&mHandler);
        mHandler.mPerformingId = [c = controller.get()] { return c->GetParamIdPerformingEdit(); };
        return controller;
    }

    // Lets the message thread run everything posted so far.
    static void Flush(WrapperLib::BaseController& controller)
    {
        RunOnMessageThread([&] { controller.GetMessageListener()->Drain(); });
    }

    static void Finish(Steinberg::IPtr<WrapperLib::BaseController>& controller)
    {
        controller->setComponentHandler(nullptr);
        controller->terminate();
        controller = nullptr;
    }

    TempFolder mFolder{"harlowe_controller_"};
    std::unique_ptr<FakeHostApplication> mHost;
    RecordingComponentHandler mHandler;
};

} // namespace Quorvel::test
