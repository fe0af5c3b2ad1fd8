#pragma once

// The texts of the exceptions a test expects, without the source place "(file:line)" that
// CException appends.

#include <exception>
#include <functional>
#include <string>

namespace Quorvel::test {

inline std::string WithoutSourcePlace(const std::string& what)
{
    // The place is "(" + file or function + ":" + line + ")"; a function name may hold "()".
    const std::size_t colon = what.rfind(':');
    if (what.empty() || what.back() != ')' || colon == std::string::npos)
        return what;
    for (std::size_t i = colon; i-- > 0;) {
        if (what[i] == ')' && i > 0 && what[i - 1] == '(')
            --i;
        else if (what[i] == '(')
            return what.substr(0, i);
    }
    return what;
}

// The message of what `action` throws; "(no exception)" when it throws nothing.
inline std::string ThrownMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return WithoutSourcePlace(e.what());
    }
    return "(no exception)";
}

} // namespace Quorvel::test
