#include "wrapperlib/src/VST3/NksColorUpdaterTimer.h"

#include "wrapperlib/src/VST3/ControllerConstants.h"

namespace Quorvel::WrapperLib {

bool HostOffersNksInterface(Steinberg::FUnknown* context)
{
    if (context == nullptr)
        return false;
    void* answer = nullptr;
    if (context->queryInterface(ControllerConstants::GetNksHostInterfaceId().toTUID(), &answer) !=
            Steinberg::kResultOk ||
        answer == nullptr)
        return false;
    // Only the offer matters: the reference the query added goes back at once.
    static_cast<Steinberg::FUnknown*>(answer)->release();
    return true;
}

} // namespace Quorvel::WrapperLib
