// The product's UI builder: the effects rack's builder always goes into the first slot's record
// and builds the controller's own root, whatever the caller names.
#include "vozarodu/src/controller/VozarOduController.h"
#include "vozarodu/src/controller/VozarOduUIBuilder.h"

#include "wrapperlib/src/GUI/view/DovivViewComp.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace Quorvel;

TEST(VozarOduUIBuilder, AnySlotsBuilderReplacesTheFirstSlotsAndKeepsItsIndex)
{
    auto controller = Steinberg::owned(new VozarOdu::VozarOduController());
    controller->CreateUIBuilder(1, "ignored", nullptr);
    WrapperLib::DovivUIBuilder& first = controller->GetUIBuilderForSlot(0);
    EXPECT_NE(dynamic_cast<VozarOdu::VozarOduUIBuilder*>(&first), nullptr);
    EXPECT_EQ(first.GetSlotIndex(), 1);
    EXPECT_THROW(controller->GetUIBuilderForSlot(1), std::runtime_error);

    controller->CreateUIBuilder(0, "", nullptr);
    EXPECT_NE(&controller->GetUIBuilderForSlot(0), &first);
    EXPECT_EQ(controller->GetUIBuilderForSlot(0).GetSlotIndex(), 0);
}

TEST(VozarOduUIBuilder, WithoutAPresetManagerTheBuilderHasNoneInsteadOfACastFailure)
{
    auto controller = Steinberg::owned(new VozarOdu::VozarOduController());
    EXPECT_NO_THROW(controller->CreateUIBuilder(0, "", nullptr));
    EXPECT_EQ(controller->GetUIBuilderForSlot(0).GetPresetManager(), nullptr);
}

} // namespace
