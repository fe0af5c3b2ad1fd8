// The library's actions reached through the builder's actions node: creators find the built
// components and earlier actions through the build's shared context.
#include "jucequorvellib/src/actions/BuiltInActions.h"
#include "jucequorvellib/src/actions/MultiComponentListener.h"

#include "jucequorvellib/DeclarativeUI/builder/BuilderFixture.h"

#include <gtest/gtest.h>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test {
namespace {

struct BuiltInActionsTest : BuilderFixture
{
    BuiltInActionsTest() { RegisterBuiltInActions(); }
};

constexpr const char* kComponents = "<components><smartcomponent title=\"Left\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
                                    "<smartcomponent title=\"Right\" x=\"10\" y=\"0\" w=\"10\" h=\"10\"/></components>";

TEST_F(BuiltInActionsTest, ActionsFindTheBuiltComponents)
{
    ASSERT_TRUE(Build(std::string("<r>") + kComponents
                      + "<actions><multicomponentlistener title=\"Multi\"><smartcomponent title=\"Left\"/>"
                        "<smartcomponent title=\"Right\"/></multicomponentlistener></actions></r>"))
        << build->GetLastError();
    auto* multi = dynamic_cast<MultiComponentListener*>(build->GetContext().FindAction("Multi"));
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(multi->GetComponentCount(), 2U);
}

TEST_F(BuiltInActionsTest, AnActionNamingAMissingComponentFailsTheBuild)
{
    EXPECT_FALSE(Build(std::string("<r>") + kComponents
                       + "<actions><multicomponentlistener title=\"Multi\"><smartcomponent title=\"Middle\"/>"
                         "</multicomponentlistener></actions></r>"));
    EXPECT_NE(build->GetLastError().find("Middle"), std::string::npos) << build->GetLastError();
    EXPECT_EQ(build->GetContext().FindAction("Multi"), nullptr);
}

} // namespace
} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI::test
