#include "LoaderTestSupport.h"

namespace Quorvel::test {
namespace {

using namespace WrapperLib;

TEST_F(ContentLoaderTest, ProcessorListLookups)
{
    auto& list = *ProcessorDescriptors::Instance();
    EXPECT_EQ(list.AddDescriptor("/opt/a/libpiano.so", "Piano", false), ProcessorDescriptors::AddResult::kAdded);
    EXPECT_EQ(list.AddDescriptor("/opt/a/liborgan.so", "Organ", true), ProcessorDescriptors::AddResult::kAdded);
    EXPECT_EQ(list.AddDescriptor("/opt/a/libother.so", "Piano", false), ProcessorDescriptors::AddResult::kDuplicateName);
    EXPECT_EQ(list.AddDescriptor("", "Empty", false), ProcessorDescriptors::AddResult::kRefused);
    EXPECT_EQ(mLog.Matching("empty id or type of descriptor").size(), 1u);
    ASSERT_EQ(list.GetCount(), 2u);

    EXPECT_EQ(list.GetDescriptor(1).mProcessorInstanceName, "Organ");
    EXPECT_EQ(list.GetDescriptor(1).mProcessorId, 1);
    EXPECT_EQ(list.GetDescriptor(2).mProcessorId, -1);
    EXPECT_EQ(mLog.Matching("parameter not found").size(), 1u);
    EXPECT_EQ(list.FindMain()->mProcessorInstanceName, "Organ");

    EXPECT_EQ(list.FindDescriptorByFullname("organ").mProcessorId, 1);
    EXPECT_EQ(list.FindDescriptorByFullname("").mProcessorId, 0) << "an empty text matches the first";
    EXPECT_EQ(list.FindDescriptorByFullname("harp").mProcessorId, -1);
    EXPECT_EQ(mLog.Matching("The processor fullname has not been found in any libpath xml tags for harp").size(), 1u);
}

} // namespace
} // namespace Quorvel::test
