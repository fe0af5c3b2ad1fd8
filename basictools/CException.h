#pragma once

#include <exception>
#include <string>

namespace Quorvel {

// The exception of the system's own code. The place of the failure is folded into the text
// once, when the exception is built, so a catch site can log what() as it is.
class CException : public std::exception
{
public:
    // `where` is usually the throwing source file; some throw sites pass the function's name.
    CException(const std::string& message, const char* where, int line);

    const char* what() const noexcept override;

private:
    std::string mMessage;
};

} // namespace Quorvel

// Throws a CException located at the call site.
#define QUORVEL_THROW(message) throw ::Quorvel::CException((message), __FILE__, __LINE__)
