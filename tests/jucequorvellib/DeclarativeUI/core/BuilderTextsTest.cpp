#include "jucequorvellib/src/DeclarativeUI/core/BuilderTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

namespace T = Quorvel::JuceQuorvelLib::DeclarativeUI::BuilderTexts;

TEST(GeometryConstants, PreviousComponentEdgesAndCentres)
{
    Quorvel::DoubleConstants constants;
    T::SetPreviousComponentConstants(constants, 10, 4, 7, 9);
    EXPECT_EQ(constants.at("PXB"), 10.0);
    EXPECT_EQ(constants.at("PXE"), 17.0);
    EXPECT_EQ(constants.at("PXC"), 13.0);
    EXPECT_EQ(constants.at("PYE"), 13.0);
    EXPECT_EQ(constants.at("PYC"), 8.0);
    T::SetPreviousComponentConstants(constants, 0, 0, -3, 0);
    EXPECT_EQ(constants.at("PXC"), -1.0);
}

TEST(GeometryConstants, ResetLeavesTheCentres)
{
    Quorvel::DoubleConstants constants;
    T::SetParentSizeConstants(constants, 640, 480);
    T::SetPreviousComponentConstants(constants, 10, 20, 30, 40);
    T::ResetGeometryConstants(constants);
    for (const char* name : {"PW", "PH", "PXB", "PXE", "PYB", "PYE", "FILL"})
        EXPECT_EQ(constants.at(name), 0.0) << name;
    EXPECT_EQ(constants.at("PXC"), 25.0);
    EXPECT_EQ(constants.at("PYC"), 40.0);
}

TEST(ScaleTable, ExactNamesAndDegrees)
{
    const auto& scales = T::Scales();
    EXPECT_EQ(scales.size(), 29u);
    ASSERT_EQ(scales.count("Major"), 1u);
    EXPECT_EQ(scales.at("Major").mask, 0xAB5u);
    EXPECT_EQ(scales.count("major"), 0u);
    EXPECT_EQ(scales.count("Major "), 0u);
    EXPECT_EQ(scales.at("Blues").degrees[11], 3);
    EXPECT_EQ(scales.at("Blues").mask & (1u << 11), 0u);
    // Degree 1 marks exactly the semitones outside the mask (Blues aside); the root has 6.
    for (const auto& [name, scale] : scales) {
        EXPECT_EQ(scale.degrees[0], 6) << name;
        EXPECT_EQ(scale.mask & ~0xFFFu, 0u) << name;
        if (name == "Blues")
            continue;
        for (int semitone = 0; semitone < 12; ++semitone)
            EXPECT_EQ(scale.degrees[semitone] == 1, (scale.mask & (1u << semitone)) == 0) << name << " " << semitone;
    }
}

TEST(BuiltInTables, RolesAndAttributeNames)
{
    const auto& roles = T::FreePianoRollRoles();
    EXPECT_NE(std::find(roles.begin(), roles.end(), "CurentPosition"), roles.end());
    EXPECT_EQ(std::find(roles.begin(), roles.end(), "CurrentPosition"), roles.end());
    EXPECT_EQ(T::FreeVelocityRollRoles(), (std::vector<std::string>{"IsRunning", "CurentPosition", "TrackLength"}));
    EXPECT_EQ(T::ComponentEffectAttributes().at(11), "dual-inner-shadow-allow-approximation");
    EXPECT_EQ(T::FunctionEditorAttributes().size(), 13u);
    EXPECT_EQ(T::NoteNames()[10], "A#");
}

TEST(PreviewDescription, EmptyAndGivenWidget)
{
    EXPECT_EQ(T::MakePreviewDescription(""),
              "<components title=\"GUI\" x=\"0\" y=\"0\" w=\"PW\" h=\"PH\"><smartcomponent title=\"message\" "
              "center-x=\"PW/2\" center-y=\"PH/2\" w=\"FILL\" h=\"20\" text-color=\"BABABA\" font-size=\"20\" "
              "text=\"No widget to show\"/><smartcomponent title=\"Toolbar_bottom_BG\" x=\"0\" y=\"0\" w=\"PW\" "
              "h=\"PH\" hide=\"1\" /> </components>");
    EXPECT_EQ(T::MakePreviewDescription("<knob/>"), std::string(T::kPreviewOpening) + "<knob/>" + std::string(T::kPreviewClosing));
}

} // namespace
