#pragma once

#include <string>

namespace Quorvel::WrapperLib {

// Where durations worth showing (engine creation, sample loads) are reported; the controller
// implements it. Borrowed by its users, never owned.
class ITimingSink
{
public:
    // `value` in `unit`, multiplied by `scale` for display.
    virtual void ReportTiming(const std::string& label, const std::string& unit, double scale, double value) = 0;

protected:
    ~ITimingSink() = default;
};

} // namespace Quorvel::WrapperLib
