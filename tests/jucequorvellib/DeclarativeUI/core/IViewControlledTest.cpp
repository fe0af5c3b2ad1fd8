#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include "basictools/CException.h"

#include <gtest/gtest.h>

namespace {

using namespace Quorvel;
using namespace Quorvel::JuceQuorvelLib::DeclarativeUI;

class View : public IViewControlled
{
public:
    void OnParamChanged(std::uint32_t) override {}
};

TEST(IViewControlled, ControllersByIdFirstOrRefused)
{
    View view;
    view.GetEntries().push_back({7, "a", false, nullptr});
    view.GetEntries().push_back({9, "b", true, nullptr});
    EXPECT_EQ(view.GetParameterController(-1), nullptr); // the first entry's (none made yet)
    EXPECT_NO_THROW(view.GetParameterController(9));
    EXPECT_THROW(view.GetParameterController(8), CException);
    EXPECT_EQ(view.GetCurrentEntry(), nullptr);
    view.SetCurrentEntry(1);
    EXPECT_EQ(view.GetCurrentEntry()->id, 9u);
    view.SetCurrentEntry(5);
    EXPECT_EQ(view.GetCurrentEntry(), nullptr);
}

} // namespace
