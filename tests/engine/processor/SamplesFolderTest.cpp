#include "PlayerTestSupport.h"

#include "basictools/Resources.h"
#include "engine/processor/SamplesFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Quorvel::engine;
using namespace Quorvel::engine::test;

namespace {

enum class Folder
{
    Missing,
    Empty,
    Filled,
};

struct SearchCase
{
    const char* name;
    Folder programData; // <program data>/Quorvel/Samples/<product>
    Folder install;     // <root>/data/sample/<product>
    const char* product;
    const char* expected; // "A", "B" or "" for none
};

class SamplesFolderSearch : public testing::TestWithParam<SearchCase>
{
};

void Make(const fs::path& folder, Folder kind)
{
    if (kind == Folder::Missing)
        return;
    fs::create_directories(folder);
    if (kind == Folder::Filled)
        std::ofstream(folder / "sfz.txt") << "x";
}

} // namespace

TEST_P(SamplesFolderSearch, FindsTheFirstUsableFolder)
{
    const SearchCase c = GetParam();
    TempFolder temp;
    const std::string product = *c.product ? c.product : "Harlowe";
    const fs::path programData = temp.Path() / "programdata";
    const fs::path root = temp.Path() / "root";
    fs::create_directories(programData);
    fs::create_directories(root / "data");
    const fs::path a = programData / "Quorvel" / "Samples" / product;
    const fs::path b = root / "data" / "sample" / product;
    Make(a, c.programData);
    Make(b, c.install);

    const char* saved = std::getenv("HARLOWE_PROGRAM_DATA");
    const std::string savedValue = saved ? saved : "";
    setenv("HARLOWE_PROGRAM_DATA", programData.c_str(), 1);
    LogLines log;
    // A library file inside <root>/data makes <root> the installation root.
    Quorvel::Resources resources((root / "data" / "libharloweProcessor.so").string());
    const std::string found = GetSamplesFolder(c.product, resources);
    if (saved)
        setenv("HARLOWE_PROGRAM_DATA", savedValue.c_str(), 1);
    else
        unsetenv("HARLOWE_PROGRAM_DATA");

    const std::string expected = std::string(c.expected) == "A" ? a.string() : std::string(c.expected) == "B" ? b.string() : "";
    EXPECT_EQ(found, expected);
    if (expected.empty()) {
        EXPECT_EQ(log.Matching("[CONF] No samples folder defined.").size(), 1u);
        EXPECT_TRUE(log.Matching("[CONF] Samples located on").empty());
    } else {
        EXPECT_EQ(log.Matching("[CONF] Samples located on " + expected).size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    GetSamplesFolder, SamplesFolderSearch,
    testing::Values(SearchCase{"ProgramDataFirst", Folder::Filled, Folder::Filled, "", "A"},
                    SearchCase{"EmptyProgramDataFallsBack", Folder::Empty, Folder::Filled, "", "B"},
                    SearchCase{"MissingProgramDataFallsBack", Folder::Missing, Folder::Empty, "", "B"},
                    SearchCase{"EmptyProgramDataWithoutFallback", Folder::Empty, Folder::Missing, "", "A"},
                    SearchCase{"None", Folder::Missing, Folder::Missing, "", ""},
                    SearchCase{"OtherProduct", Folder::Filled, Folder::Missing, "Other", "A"}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

// A folder without any permission bit is unusable even when it holds files.
TEST(GetSamplesFolder, FolderWithoutPermissionsIsSkipped)
{
    TempFolder temp;
    const fs::path programData = temp.Path() / "programdata";
    const fs::path root = temp.Path() / "root";
    const fs::path a = programData / "Quorvel" / "Samples" / "Harlowe";
    const fs::path b = root / "data" / "sample" / "Harlowe";
    Make(a, Folder::Filled);
    Make(b, Folder::Filled);
    fs::permissions(a, fs::perms::none);

    setenv("HARLOWE_PROGRAM_DATA", programData.c_str(), 1);
    Quorvel::Resources resources((root / "data" / "libharloweProcessor.so").string());
    unsetenv("HARLOWE_PROGRAM_DATA");
    EXPECT_EQ(GetSamplesFolder("", resources), b.string());
    fs::permissions(a, fs::perms::owner_all);
}
