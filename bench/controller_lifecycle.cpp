// The controller's life cycle as a host drives it: initialize to a ready instance over Harlowe's
// description (warm: the description was read once in the process; the samples load later, in
// the engine), and the host state of a full Harlowe setting written and read back.
#include "basictools/Resources.h"
#include "support/TempFolder.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "pluginterfaces/vst/ivsthostapplication.h"
#include "public.sdk/source/common/memorystream.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace Quorvel;
using namespace Quorvel::WrapperLib;

class BenchHost : public Steinberg::Vst::IHostApplication
{
public:
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        const char* text = "Bench Host";
        int i = 0;
        for (; text[i] != 0; ++i)
            name[i] = static_cast<Steinberg::Vst::TChar>(text[i]);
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
        QUERY_INTERFACE(iid, obj, Steinberg::Vst::IHostApplication::iid, Steinberg::Vst::IHostApplication)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

struct Workspace
{
    Workspace()
    {
        std::ifstream in(std::string(HARLOWE_SOURCE_ROOT) + "/data/resources/Harlowe.xml");
        std::stringstream text;
        text << in.rdbuf();
        mFolder.WriteText("resources/Harlowe.xml", text.str());
        Resources::Instance()->SetResourcesFolder((mFolder.Path() / "resources").string());
    }

    Steinberg::IPtr<BaseController> Create()
    {
        ProcessorDescriptors::Instance()->Clear();
        auto controller = Steinberg::owned(new BaseController(BaseController::kProductInstrumentId));
        controller->LoadDescriptionXml("Harlowe.so");
        return controller;
    }

    test::TempFolder mFolder{"harlowe_bench_lifecycle_"};
    BenchHost mHost;
};

std::unique_ptr<Workspace> gWorkspace;

Workspace& Space()
{
    if (!gWorkspace)
        gWorkspace = std::make_unique<Workspace>();
    return *gWorkspace;
}

// Runs what the controller posted to the message thread (a state is applied there).
void Drain(BaseController& controller)
{
    auto* manager = juce::MessageManager::getInstance();
    manager->callFunctionOnMessageThread(
        [](void* data) -> void* {
            static_cast<BaseController*>(data)->GetMessageListener()->Drain();
            return nullptr;
        },
        &controller);
}

void BM_InitializeToReady(benchmark::State& state)
{
    Workspace& space = Space();
    // Warm: the first reading of the description is not measured.
    {
        auto first = space.Create();
        first->initialize(&space.mHost);
        first->terminate();
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        auto controller = space.Create();
        state.ResumeTiming();
        benchmark::DoNotOptimize(controller->initialize(&space.mHost));
        state.PauseTiming();
        controller->terminate();
        controller = nullptr;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitializeToReady)->Unit(benchmark::kMillisecond)->Iterations(10);

struct StateFixture
{
    StateFixture()
    {
        mController = Space().Create();
        mController->initialize(&Space().mHost);
        Steinberg::MemoryStream stream;
        mController->getState(&stream);
        mState.assign(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    }
    ~StateFixture()
    {
        mController->terminate();
        mController = nullptr;
    }
    Steinberg::IPtr<BaseController> mController;
    std::string mState;
};

std::unique_ptr<StateFixture> gState;

StateFixture& States()
{
    if (!gState)
        gState = std::make_unique<StateFixture>();
    return *gState;
}

void BM_GetStateOfAFullSetting(benchmark::State& state)
{
    StateFixture& fixture = States();
    for (auto _ : state)
    {
        Steinberg::MemoryStream stream;
        benchmark::DoNotOptimize(fixture.mController->getState(&stream));
    }
    state.counters["bytes"] = static_cast<double>(fixture.mState.size());
}
BENCHMARK(BM_GetStateOfAFullSetting)->Unit(benchmark::kMillisecond);

// Read, posted and applied on the message thread.
void BM_SetStateOfAFullSetting(benchmark::State& state)
{
    StateFixture& fixture = States();
    for (auto _ : state)
    {
        Steinberg::MemoryStream stream(const_cast<char*>(fixture.mState.data()),
                                       static_cast<Steinberg::TSize>(fixture.mState.size()));
        benchmark::DoNotOptimize(fixture.mController->setState(&stream));
        Drain(*fixture.mController);
    }
}
BENCHMARK(BM_SetStateOfAFullSetting)->Unit(benchmark::kMillisecond);

} // namespace

// The controllers go before the process-wide objects they use do.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gState.reset();
    gWorkspace.reset();
    benchmark::Shutdown();
    return 0;
}
