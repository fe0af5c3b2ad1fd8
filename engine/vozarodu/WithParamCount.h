#pragma once

#include <string>
#include <utility>

namespace Quorvel::VozarOduEngine {

// Containers size their flat index space from a member's NumParams; some effect modules give
// their parameter count only as kParamCount. This names it for them, nothing else changes.
template <class M>
class WithParamCount : public M
{
public:
    static constexpr unsigned NumParams = M::kParamCount;

    template <class... Args>
    explicit WithParamCount(Args&&... args) : M(std::forward<Args>(args)...)
    {
    }
};

} // namespace Quorvel::VozarOduEngine
