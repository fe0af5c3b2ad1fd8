#include "basictools/CException.h"

namespace Quorvel {

CException::CException(const std::string& message, const char* where, int line)
    : mMessage(message + "(" + (where ? where : "") + ":" + std::to_string(line) + ")")
{
}

const char* CException::what() const noexcept
{
    return mMessage.c_str();
}

} // namespace Quorvel
