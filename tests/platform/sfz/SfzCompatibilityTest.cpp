// sfz files written for other players, read as those players read them: sample-file root keys,
// default_path as text, sample names in another letter case, samples in a sibling folder, and
// instruments made only of generators.
#include "SfzTestSupport.h"

#include "platform/sfz/SfzInstrument.h"
#include "platform/sfz/SfzParser.h"

#include <gtest/gtest.h>

namespace Quorvel::sfz::test {
namespace {

constexpr double kRate = 48000.0;

InstrumentDescription Parse(const fs::path& file)
{
    return SfzParser::ParseFile(file.string());
}

// pitch_keycenter=sample takes the root key the sample file carries (60 without one).
TEST(SfzCompatibility, KeycenterFromTheSampleFile)
{
    TempFolder folder;
    SineSpec a;
    a.rootKey = 69; // the file says: this is an A4
    WriteSine(folder.Path() / "a4.wav", a);
    SineSpec plain;
    WriteSine(folder.Path() / "plain.wav", plain);
    Engine engine(kRate);
    ASSERT_TRUE(engine.Load(folder.WriteText("inst.sfz", "<region> sample=a4.wav lokey=60 hikey=80 pitch_keycenter=sample\n"
                                                         "<region> sample=plain.wav lokey=40 hikey=59 pitch_keycenter=sample\n")));
    for (const auto& [key, expected] : {std::pair{69, 440.0}, std::pair{80, 830.61}, std::pair{76, 659.26}, std::pair{48, 220.0}})
    {
        engine.Send(ControlChange(120, 0));
        engine.Send(NoteOn(key, 127));
        const auto out = engine.Render(0.2);
        EXPECT_NEAR(ZeroCrossingFrequency(out, kRate, std::size_t(0.02 * kRate)), expected, 0.5) << "key " << key;
    }
}

TEST(SfzCompatibility, DefaultPathIsJoinedAsText)
{
    TempFolder folder;
    const auto d = Parse(folder.WriteText("inst.sfz", "<control> default_path=Piano_\n<region> sample=C4.wav\n"
                                                      "<control> default_path=samples\\piano\\\n<region> sample=C4.wav\n"));
    ASSERT_EQ(d.regions.size(), 2u);
    EXPECT_EQ(fs::path(d.regions[0].samplePath), folder.Path() / "Piano_C4.wav");
    EXPECT_EQ(fs::path(d.regions[1].samplePath), folder.Path() / "samples/piano/C4.wav");
}

struct LayoutCase
{
    const char* name;
    const char* sfzFile;    // where the instrument sits, under the library folder
    const char* sampleFile; // where the sample really is
    const char* written;    // the sample opcode
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class LibraryLayout : public ::testing::TestWithParam<LayoutCase> {};

// The sample is found and plays.
TEST_P(LibraryLayout, FindsTheSample)
{
    const LayoutCase& c = GetParam();
    TempFolder folder;
    WriteSine(folder.Path() / c.sampleFile, SineSpec{});
    const fs::path sfz = folder.WriteText(c.sfzFile, std::string("<region> sample=") + c.written + " key=60\n");
    const auto d = Parse(sfz);
    ASSERT_EQ(d.regions.size(), 1u);
    EXPECT_EQ(fs::path(d.regions[0].samplePath), folder.Path() / c.sampleFile);
    Engine engine(kRate);
    ASSERT_TRUE(engine.Load(sfz));
    engine.Send(NoteOn(60, 127));
    EXPECT_GT(Rms(engine.Render(0.1)), 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LibraryLayout,
    ::testing::Values(LayoutCase{"OtherLetterCase", "inst.sfz", "Samples/Piano_C4.WAV", "samples/piano_c4.wav"},
                      LayoutCase{"SiblingSamplesFolder", "Programs/inst.sfz", "Samples/C4.wav", "..\\Samples\\C4.wav"},
                      LayoutCase{"SiblingFolderOtherCase", "Programs/inst.sfz", "Samples/C4.wav", "../samples/c4.WAV"}),
    [](const auto& info) { return std::string(info.param.name); });

// Climbing above the library folder stays refused.
TEST(SfzCompatibility, SamplesStayInsideTheLibrary)
{
    TempFolder folder;
    const fs::path sfz = folder.WriteText("Library/Programs/inst.sfz", "<region> sample=../../other/C4.wav\n");
    EXPECT_THROW(Parse(sfz), SfzError);
}

TEST(SfzCompatibility, GeneratorOnlyInstrumentSaysWhy)
{
    TempFolder folder;
    const fs::path sfz = folder.WriteText("inst.sfz", "<region> sample=*sine key=60\n<region> sample=*noise key=61\n");
    try
    {
        SfzInstrument::Load(sfz.string(), {});
        FAIL() << "loaded an instrument without samples";
    }
    catch (const SfzError& e)
    {
        const std::string message = e.what();
        EXPECT_NE(message.find("no playable region"), std::string::npos) << message;
        EXPECT_NE(message.find("2 regions play generated sounds"), std::string::npos) << message;
    }
}

} // namespace
} // namespace Quorvel::sfz::test
