#include "tools/render/pluginhost/PluginHost.h"

#include <gtest/gtest.h>

using Quorvel::tools::PluginHost;

TEST(BundleScan, FindsHarloweAsOneInstrument)
{
    const auto found = PluginHost::Scan(HARLOWE_BUNDLE_DIR);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "Harlowe");
    EXPECT_EQ(found[0].vendor, "Quorvel");
    EXPECT_TRUE(found[0].isInstrument);
    EXPECT_EQ(found[0].version, "1.0.5.6366");
    EXPECT_NE(found[0].category.find("Synth"), std::string::npos) << found[0].category;
}
