#include "vozarodu/src/controller/VozarOduController.h"

#include "vozarodu/src/controller/VozarOduUIBuilder.h"

#include <memory>

namespace Quorvel::VozarOdu {

void VozarOduController::CreateUIBuilder(int slot, const std::string& name, WrapperLib::DovivViewComp* view)
{
    (void)name;
    (void)view;
    // The preset manager is reached through the builder host's interface: a controller without
    // one builds all the same (the builder then has none) instead of failing a cast.
    InstallUIBuilder(0, std::make_unique<VozarOduUIBuilder>(GetUIBuilderHost(), slot));
}

} // namespace Quorvel::VozarOdu
