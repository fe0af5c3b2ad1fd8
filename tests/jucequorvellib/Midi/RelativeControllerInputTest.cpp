#include "jucequorvellib/src/Midi/RelativeControllerInput.h"

#include "MidiTestSupport.h"

#include <map>

namespace Quorvel::test {
namespace {

using JuceQuorvelLib::RelativeControllerInput;

// The controller side: parameter values, item counts and the selected model.
struct FakeController
{
    std::string model = "Generic 9 Knobs";
    bool bitwig = false;
    std::map<std::uint32_t, float> values;
    std::map<std::uint32_t, int> items;
    std::vector<std::pair<std::uint32_t, float>> writes;
    std::uint32_t dataParameter = 999;

    RelativeControllerInput::Host Host()
    {
        RelativeControllerInput::Host host;
        host.mControllerModelName = [this] { return model; };
        host.mHostIsBitwig = [this] { return bitwig; };
        host.mGetParamValue = [this](std::uint32_t id) -> std::optional<float> {
            if (id == dataParameter)
                return std::nullopt;
            return values[id];
        };
        host.mGetItemCount = [this](std::uint32_t id) { return items.count(id) != 0 ? items[id] : 0; };
        host.mSetParamValue = [this](std::uint32_t id, float value) {
            values[id] = value;
            writes.emplace_back(id, value);
        };
        return host;
    }
};

TEST(RelativeControllerInput, AbsoluteModelsCompareWithTheLastValue)
{
    FakeController controller;
    RelativeControllerInput input(controller.Host());
    struct Step
    {
        float value;
        int expected;
    };
    const Step steps[] = {{0.5f, 0}, {0.6f, 1}, {1.0f, 1}, {1.0f, 1}, {0.2f, -1}, {0.0f, -1}, {0.0f, -1}};
    for (const auto& step : steps)
        EXPECT_EQ(input.DecodeRelativeStep(7, step.value), step.expected) << "value " << step.value;
    EXPECT_TRUE(controller.writes.empty());
}

TEST(RelativeControllerInput, RelativeModelsDecodeAroundTheCentreAndResetIt)
{
    FakeController controller;
    controller.model = "Tonnard 61";
    RelativeControllerInput input(controller.Host());
    EXPECT_EQ(input.DecodeRelativeStep(3, 65.0f / 127.0f), 1);
    EXPECT_EQ(controller.writes, (std::vector<std::pair<std::uint32_t, float>>{{3, RelativeControllerInput::kCentreValue}}));
    EXPECT_EQ(input.DecodeRelativeStep(3, 63.0f / 127.0f), -1);
    EXPECT_EQ(input.DecodeRelativeStep(3, 70.0f / 127.0f), 1) << "the magnitude is not used";
    controller.writes.clear();
    EXPECT_EQ(input.DecodeRelativeStep(3, 64.0f / 127.0f), 0);
    EXPECT_EQ(input.DecodeRelativeStep(3, 0.0f), 0);
    EXPECT_TRUE(controller.writes.empty());
}

TEST(RelativeControllerInput, TheSmallKeyboardNeedsFiveTicksPerStep)
{
    FakeController controller;
    controller.model = "Pellix 2";
    RelativeControllerInput input(controller.Host());
    const float up = 65.0f / 127.0f;
    const float down = 63.0f / 127.0f;
    std::vector<int> results;
    for (int i = 0; i < 5; ++i)
        results.push_back(input.DecodeRelativeStep(1, up));
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 1}));

    results.clear();
    for (float value : {up, up, up, down, down, down, down, down})
        results.push_back(input.DecodeRelativeStep(1, value));
    EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, -1})) << "a change of direction starts over";
}

struct ApplyCase
{
    const char* name;
    int items;
    float start;
    int steps;
    float expected;
};

class ApplySteps : public testing::TestWithParam<ApplyCase>
{
};

TEST_P(ApplySteps, MovesByStepsAndAtLeastOneItem)
{
    const auto& c = GetParam();
    FakeController controller;
    controller.values[5] = c.start;
    if (c.items > 0)
        controller.items[5] = c.items;
    RelativeControllerInput input(controller.Host());
    input.ApplyRelativeMidiValue(5, {c.steps, 0.0f});
    ASSERT_EQ(controller.writes.size(), 1u);
    EXPECT_NEAR(controller.values[5], c.expected, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplySteps,
                         testing::Values(ApplyCase{"ListUp", 4, 0.0f, 1, 0.25f}, ApplyCase{"ListDown", 4, 0.5f, -1, 0.25f},
                                         ApplyCase{"ContinuousUp", 0, 0.5f, 1, 0.5f + 1.0f / 127.0f},
                                         ApplyCase{"ManyContinuousSteps", 0, 0.0f, 10, 10.0f / 127.0f},
                                         ApplyCase{"ClampedAtTheTop", 0, 0.999f, 3, 1.0f},
                                         ApplyCase{"ClampedAtTheBottom", 4, 0.1f, -1, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RelativeControllerInput, NoParameterNoStepsAndDataValues)
{
    FakeController controller;
    RelativeControllerInput input(controller.Host());
    input.ApplyRelativeMidiValue(RelativeControllerInput::kNoParameter, {1, 0.0f});
    input.ApplyRelativeMidiValue(5, {0, 0.0f});
    EXPECT_TRUE(controller.writes.empty());

    MidiLogCapture log;
    input.ApplyRelativeMidiValue(controller.dataParameter, {1, 0.0f});
    EXPECT_TRUE(log.Contains("GetFloat called on a ParamValue containing data."));
    EXPECT_NEAR(controller.values[controller.dataParameter], 1.0f / 127.0f, 1e-6f) << "a data value counts as 0";
}

TEST(RelativeControllerInput, ButtonsFlipOnlyForTheDravikUnderBitwig)
{
    FakeController controller;
    RelativeControllerInput input(controller.Host());
    controller.model = "Dravik";
    EXPECT_EQ(input.ToggleValueForHost(8, 0.7f), 0.7f);
    controller.bitwig = true;
    EXPECT_EQ(input.ToggleValueForHost(8, 0.7f), 1.0f);
    EXPECT_EQ(input.ToggleValueForHost(8, 0.7f), 0.0f);
    EXPECT_EQ(input.ToggleValueForHost(8, 0.7f), 1.0f);
    EXPECT_EQ(input.ToggleValueForHost(9, 0.7f), 1.0f) << "per parameter";
    controller.model = "Generic 9 Knobs";
    EXPECT_EQ(input.ToggleValueForHost(8, 0.3f), 0.3f);
}

TEST(RelativeControllerInput, TwoInstancesKeepTheirOwnMemory)
{
    FakeController first;
    FakeController second;
    first.model = second.model = "Dravik";
    first.bitwig = second.bitwig = true;
    RelativeControllerInput a(first.Host());
    RelativeControllerInput b(second.Host());
    EXPECT_EQ(a.ToggleValueForHost(8, 1.0f), 1.0f);
    EXPECT_EQ(b.ToggleValueForHost(8, 1.0f), 1.0f) << "not flipped by the other instance";

    first.model = second.model = "Generic MIDI Controller";
    EXPECT_EQ(a.DecodeRelativeStep(4, 0.5f), 0);
    EXPECT_EQ(a.DecodeRelativeStep(4, 0.6f), 1);
    EXPECT_EQ(b.DecodeRelativeStep(4, 0.7f), 0) << "the first message of this instance only sets its reference";
    EXPECT_EQ(a.DecodeRelativeStep(4, 0.65f), 1) << "the other instance did not move this one's reference";
}

} // namespace
} // namespace Quorvel::test
