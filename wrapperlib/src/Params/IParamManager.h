#pragma once

#include <cstdint>

namespace Quorvel::WrapperLib {

class IParamListener;
struct ParamDescriptor;

// What the parameter layer needs of the controller's parameter manager: listener registration
// and the descriptor of a controller-wide id.
class IParamManager
{
public:
    virtual ~IParamManager() = default;

    // Refuses id -1 and a null listener; returns a counter advanced by every call.
    virtual std::uint32_t AddParamListener(std::uint32_t id, IParamListener* listener) = 0;
    virtual void RemoveParamListener(std::uint32_t id, IParamListener* listener) = 0;
    virtual const ParamDescriptor& GetParamDescriptor(std::uint32_t id) const = 0;
};

} // namespace Quorvel::WrapperLib
