#include "basictools/ui/BasicShared.h"

#include "basictools/ui/XMLUtils.h"

namespace Quorvel {

BasicShared::~BasicShared() = default;

std::string BasicShared::SubstituteConstants(const std::string& text)
{
    return XMLUtils::ResolveStringConstants(text, mStringConstants, mReferenceSyntax);
}

} // namespace Quorvel
