// A small description built and painted: eight smart components made by a loop over a template,
// each placed after the previous one through "PXE", each filled with its own colour.
#include "BuilderFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace Quorvel::JuceQuorvelLib;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test;

using PaintedFixture = BuilderFixture;

TEST_F(PaintedFixture, LoopOfTemplatedCellsPaintsEveryCellInItsPlace)
{
    ASSERT_TRUE(Build(R"(<rootnode syntax_version="2">
<predefined-styles><predefined-style title="Cell" y="4" w="20" h="12"/></predefined-styles>
<templates>
  <template id="cell">
    <attribute type="string" name="name"/>
    <attribute type="string" name="blue"/>
    <smartcomponent title="${name}" x="PXE+2" predefined-style="Cell" bg-color="#FF8040${blue}"/>
  </template>
</templates>
<components>
  <for src="i" in="00,20,40,60,80,A0,C0,E0" index="n">
    <template:cell name="Cell${n}" blue="${i}"/>
  </for>
</components>
</rootnode>)"))
        << build->GetLastError();

    const juce::Image image = root->createComponentSnapshot(root->getLocalBounds(), true, 1.0F);
    for (int n = 1; n <= 8; ++n) {
        const SmartComponent* cell = Find("Cell" + std::to_string(n));
        ASSERT_NE(cell, nullptr);
        // Each cell starts two pixels after the previous one's right edge.
        EXPECT_EQ(cell->getBounds(), juce::Rectangle<int>(2 + (n - 1) * 22, 4, 20, 12)) << n;
        const juce::Colour inside = image.getPixelAt(cell->getX() + 10, 10);
        EXPECT_EQ(inside.getARGB(), 0xFF804000u + static_cast<juce::uint32>((n - 1) * 0x20)) << n;
        // The gap between two cells stays unpainted.
        EXPECT_EQ(image.getPixelAt(cell->getX() - 1, 10).getAlpha(), 0) << n;
    }
}

} // namespace
