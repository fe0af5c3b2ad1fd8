#include "engine/dsp/ModuleContainer.h"
#include "engine/dsp/UnitModule.h"

#include "BlockHarness.h"
#include "basictools/CLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

using namespace Quorvel::dsp;
using Quorvel::CLog;

namespace {

template <unsigned N>
class Probe : public UnitModule
{
public:
    static constexpr unsigned NumParams = N;
    explicit Probe(std::string name) : UnitModule(std::move(name), 2, 2, Names()) {}
    void SetSampleRate(unsigned maxBlockSize, float) override { mMaxBlock = maxBlockSize; }
    void Reset(bool) override { ++mResets; }
    bool UpdateParameters(const ModuleProcessContext&) override { return true; }
    bool Process(const ModuleProcessContext&) override { return true; }
    unsigned mMaxBlock = 0;
    int mResets = 0;

private:
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (unsigned i = 0; i < N; ++i)
            names.push_back("P" + std::to_string(i));
        return names;
    }
};

// Members of 3 and 2 parameters (flat 0..4), then "X" (5) and "Y" (6): X forwards to the first
// member's P1 and to Y, Y forwards to the second member's P0.
class Rack : public ModuleContainer<Probe<3>, Probe<2>>
{
public:
    static constexpr unsigned NumParams = 7;
    explicit Rack(std::string name)
        : ModuleContainer(std::move(name), 2, 2, {ModuleParam("X"), ModuleParam("Y")}, "A", "B")
    {
        AddForwardTarget(0, 1);
        AddForwardTarget(0, 6);
        AddForwardTarget(1, 3);
    }
    void SetSampleRate(unsigned maxBlockSize, float) override { mOwnMaxBlock = maxBlockSize; }
    void Reset(bool) override {}
    bool UpdateParameters(const ModuleProcessContext&) override { return true; }
    bool Process(const ModuleProcessContext&) override { return true; }
    std::pair<unsigned, float> MemberProcessSettings(unsigned maxBlockSize, float sampleRate) override
    {
        return {maxBlockSize * 2, sampleRate};
    }
    Probe<3>& First() { return Member<0>(); }
    Probe<2>& Second() { return Member<1>(); }
    bool XChanged() const { return IsAdditionalParamChanged(0); }
    unsigned mOwnMaxBlock = 0;
};

std::string NameOf(Rack& rack, unsigned id)
{
    char text[64];
    ParamNameBuffer name(text, sizeof text);
    rack.GetParameterName(id, name);
    return std::string(name.View());
}

class LineCollector : public CLog::Output
{
public:
    void Write(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

private:
    std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace

TEST(ModuleContainer, FlatIndicesReachMembersThenOwnParameters)
{
    Rack rack("Rack");
    rack.SetParameterNormalized(2, 0.25f);
    rack.SetParameterNormalized(4, 0.75f);
    EXPECT_EQ(rack.First().GetParameterNormalized(2), 0.25f);
    EXPECT_EQ(rack.Second().GetParameterNormalized(1), 0.75f);
    EXPECT_EQ(rack.GetParameterNormalized(4), 0.75f);
    EXPECT_EQ(NameOf(rack, 0), "Rack_A_P0");
    EXPECT_EQ(NameOf(rack, 4), "Rack_B_P1");
    EXPECT_EQ(NameOf(rack, 5), "Rack_X");
    EXPECT_EQ(NameOf(rack, 6), "Rack_Y");
    EXPECT_TRUE(rack.SetParameterNormalized(7, 0.5f)); // beyond: ignored
    EXPECT_EQ(rack.GetParameterNormalized(7), 0.0f);

    Rack anonymous("");
    EXPECT_EQ(NameOf(anonymous, 1), "A_P1");
    EXPECT_EQ(NameOf(anonymous, 6), "Y");
}

TEST(ModuleContainer, ForwardsEveryTimeAndThroughOtherOwnParameters)
{
    Rack rack("Rack");
    rack.SetParameterNormalized(5, 0.4f);
    EXPECT_EQ(rack.First().GetParameterNormalized(1), 0.4f);
    EXPECT_EQ(rack.GetParameterNormalized(6), 0.4f);
    EXPECT_EQ(rack.Second().GetParameterNormalized(0), 0.4f); // via Y
    EXPECT_TRUE(rack.XChanged());

    rack.SetParamsChanged(false);
    rack.First().SetParameterNormalized(1, 0.9f);
    rack.SetParameterNormalized(5, 0.4f); // unchanged, still forwarded
    EXPECT_FALSE(rack.XChanged());
    EXPECT_EQ(rack.First().GetParameterNormalized(1), 0.4f);

    // A plain value is forwarded as the normalized value read back after the store.
    rack.SetParameterValue(5, 1.7f);
    EXPECT_EQ(rack.First().GetParameterNormalized(1), 1.7f);
}

TEST(ModuleContainer, InitAndResetReachEveryMember)
{
    Rack rack("Rack");
    rack.Init(44, 44100.0f);
    EXPECT_EQ(rack.First().mMaxBlock, 88u); // the members' settings
    EXPECT_EQ(rack.Second().mMaxBlock, 88u);
    EXPECT_EQ(rack.mOwnMaxBlock, 44u);      // the container's own arguments
    EXPECT_TRUE(rack.XChanged());
    EXPECT_TRUE(rack.First().IsParamChanged(0));

    rack.SetParamsChanged(false);
    rack.ResetModule(false);
    EXPECT_FALSE(rack.XChanged());
    EXPECT_EQ(rack.Second().mResets, 2);
    rack.ResetModule(true);
    EXPECT_TRUE(rack.XChanged());
}

TEST(ModuleContainer, OutOfRangeNameIsLoggedAndLeavesTheBufferAlone)
{
    const auto folder = std::filesystem::temp_directory_path() /
                        ("harlowe-container-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const std::string config = (folder / "log.conf").string();
    std::ofstream(config) << "OutputFile " << (folder / "out.txt").string() << "\n";
    testing::internal::CaptureStdout();
    CLog::AttachClient([&] { return config; });
    testing::internal::GetCapturedStdout();
    LineCollector lines;
    CLog::Instance()->SetOutput(&lines);

    Rack rack("Rack");
    char text[16];
    ParamNameBuffer name(text, sizeof text);
    std::strcpy(text, "untouched");
    name.mLength = 9;
    rack.GetParameterName(9, name);

    CLog::Instance()->SetOutput(nullptr);
    testing::internal::CaptureStdout();
    CLog::DetachClient();
    testing::internal::GetCapturedStdout();
    std::filesystem::remove_all(folder);

    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(name.mLength, 9u);
    const auto written = lines.Lines();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_NE(written[0].find("ModuleContainer::GetParameterName: paramId 9 out of bounds. Accessing 5 additional "
                              "parameters but only 2 ModuleParam are initialized"),
              std::string::npos)
        << written[0];
    EXPECT_NE(written[0].find("audio_engine"), std::string::npos) << written[0];
}
