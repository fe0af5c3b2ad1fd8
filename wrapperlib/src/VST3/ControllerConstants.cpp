#include "wrapperlib/src/VST3/ControllerConstants.h"

#include <algorithm>
#include <cstring>

namespace Quorvel::WrapperLib {

namespace {

Steinberg::FUID FuidFromText(const char (&text)[17])
{
    Steinberg::TUID bytes;
    std::memcpy(bytes, text, sizeof(bytes));
    return Steinberg::FUID::fromTUID(bytes);
}

} // namespace

const Steinberg::FUID& ControllerConstants::GetProcessorClassId()
{
    static const Steinberg::FUID id = FuidFromText("QuorPNDTHRLWProc");
    return id;
}

const Steinberg::FUID& ControllerConstants::GetNksHostInterfaceId()
{
    static const Steinberg::FUID id(0x66CE0222, 0xEF124867, 0xA29B88E1, 0xF6565E61);
    return id;
}

std::vector<BaseController*>& RunningControllers::List()
{
    static std::vector<BaseController*> list;
    return list;
}

bool RunningControllers::Add(BaseController* controller)
{
    auto& list = List();
    const bool wasEmpty = list.empty();
    if (std::find(list.begin(), list.end(), controller) == list.end())
        list.push_back(controller);
    return wasEmpty;
}

bool RunningControllers::Remove(BaseController* controller)
{
    auto& list = List();
    const auto found = std::find(list.begin(), list.end(), controller);
    if (found == list.end())
        return false;
    list.erase(found);
    return list.empty();
}

std::size_t RunningControllers::Count() { return List().size(); }

} // namespace Quorvel::WrapperLib
