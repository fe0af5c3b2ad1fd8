// initialize and terminate as a host calls them: units and program lists, a second terminate,
// and exceptions that never reach the host.
#include "ControllerTestSupport.h"

#include "wrapperlib/src/PlugInPresets/PresetManager.h"
#include "wrapperlib/src/VST3/ControllerConstants.h"

#include <stdexcept>

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

std::string ToUtf8(const Steinberg::Vst::String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out += static_cast<char>(text[i]);
    return out;
}

const std::string kGroupedParams =
    "    <param name=\"Drive\" group_name=\"Amp\" defaultvalnorm=\"0.2\"/>\n"
    "    <param name=\"Tone\" group_name=\"Amp\" defaultvalnorm=\"0.5\"/>\n"
    "    <param name=\"Rate\" group_name=\"Tremolo\" defaultvalnorm=\"0.5\"/>\n";

TEST_F(ControllerTest, TheHostSeesTheRootTheSixteenChannelUnitsAndThenTheGroupUnits)
{
    auto controller = Make(SmallDescription(kGroupedParams));
    ASSERT_EQ(controller->getUnitCount(), 1 + 16 + 2);
    Steinberg::Vst::UnitInfo unit{};
    ASSERT_EQ(controller->getUnitInfo(0, unit), Steinberg::kResultOk);
    EXPECT_EQ(ToUtf8(unit.name), "Root");
    EXPECT_EQ(unit.id, Steinberg::Vst::kRootUnitId);
    EXPECT_EQ(unit.programListId, Steinberg::Vst::kNoProgramListId);
    for (int c = 1; c <= 16; ++c)
    {
        ASSERT_EQ(controller->getUnitInfo(c, unit), Steinberg::kResultOk);
        EXPECT_EQ(ToUtf8(unit.name), "Program Ch" + std::to_string(c));
        EXPECT_EQ(unit.id, c);
        EXPECT_EQ(unit.parentUnitId, 0);
        EXPECT_EQ(unit.programListId, c - 1);
    }
    ASSERT_EQ(controller->getUnitInfo(17, unit), Steinberg::kResultOk);
    EXPECT_EQ(ToUtf8(unit.name), "Amp");
    EXPECT_EQ(unit.id, 17);
    ASSERT_EQ(controller->getUnitInfo(18, unit), Steinberg::kResultOk);
    EXPECT_EQ(ToUtf8(unit.name), "Tremolo");
    EXPECT_EQ(unit.id, 18);

    const auto unitOf = [&](const char* name) {
        const auto id = InstrumentParamDescArray::FindParamIdByName(controller->GetInstrumentId(), name).value();
        Steinberg::Vst::ParameterInfo info{};
        controller->getParameterInfoByTag(id, info);
        return info.unitId;
    };
    EXPECT_EQ(unitOf("Drive"), 17);
    EXPECT_EQ(unitOf("Tone"), 17);
    EXPECT_EQ(unitOf("Rate"), 18);
    EXPECT_EQ(unitOf("VST_ProgramChange_2"), 3);

    ASSERT_EQ(controller->getProgramListCount(), 16);
    Steinberg::Vst::ProgramListInfo list{};
    ASSERT_EQ(controller->getProgramListInfo(4, list), Steinberg::kResultOk);
    EXPECT_EQ(list.id, 4);
    EXPECT_EQ(ToUtf8(list.name), "ProgramList Ch5");
    EXPECT_EQ(list.programCount, 128);
    Steinberg::Vst::String128 name{};
    ASSERT_EQ(controller->getProgramName(4, 127, name), Steinberg::kResultOk);
    EXPECT_EQ(ToUtf8(name), "ProgramChange 128");
    Finish(controller);
}

TEST_F(ControllerTest, TerminateTwiceIsSafeAndInitializeAfterwardsBuildsEverythingAgain)
{
    auto controller = Make(SmallDescription());
    controller->setComponentHandler(nullptr);
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
    EXPECT_EQ(controller->GetPlugInPresetManager(), nullptr);
    EXPECT_EQ(controller->getUnitCount(), 0);
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
    EXPECT_FALSE(controller->IsInitialized());

    FakeHostApplication host;
    EXPECT_EQ(controller->initialize(&host), Steinberg::kResultOk);
    EXPECT_NE(controller->GetPlugInPresetManager(), nullptr);
    EXPECT_EQ(controller->getUnitCount(), 17);
    EXPECT_EQ(controller->getProgramListCount(), 16);
    Finish(controller);
}

// A controller whose engine start throws, as a broken engine library could make it.
class ThrowingEngineController : public BaseController
{
public:
    using BaseController::BaseController;
    bool InitProcessing() override { throw std::runtime_error("engine exploded"); }
};

TEST_F(ControllerTest, AnExceptionDuringInitializeBecomesKResultFalseAndTerminateStillCleansUp)
{
    ProcessorDescriptors::Instance()->Clear();
    mFolder.WriteText("resources/Harlowe.xml", SmallDescription());
    mFolder.WriteText("resources/Harlowe_gui.xml", "<gui/>");
    Resources::Instance()->SetResourcesFolder((mFolder.Path() / "resources").string());
    auto controller = Steinberg::owned(new ThrowingEngineController(NewInstrumentId()));
    controller->LoadDescriptionXml("Harlowe.so");
    const std::size_t running = RunningControllers::Count();
    FakeHostApplication host;
    EXPECT_EQ(controller->initialize(&host), Steinberg::kResultFalse);
    EXPECT_FALSE(controller->IsInitialized());
    EXPECT_EQ(controller->terminate(), Steinberg::kResultOk);
    EXPECT_EQ(controller->GetPlugInPresetManager(), nullptr);
    EXPECT_EQ(RunningControllers::Count(), running);
}

} // namespace
} // namespace Quorvel::test
