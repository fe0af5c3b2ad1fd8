#pragma once

#include "basictools/CLog.h"

#include <chrono>
#include <string>

namespace Quorvel::WrapperLib {

// A scoped timer: logs "<label> : <elapsed> ms" (or "micros") under its category when it ends.
class CTiming
{
public:
    CTiming(std::string label, std::string category, int level, bool milliseconds)
        : mLabel(std::move(label))
        , mCategory(std::move(category))
        , mLevel(level)
        , mMilliseconds(milliseconds)
        , mStart(std::chrono::steady_clock::now())
    {
    }
    ~CTiming()
    {
        const auto elapsed = std::chrono::steady_clock::now() - mStart;
        if (mMilliseconds)
            CLog::Instance()->Log(mCategory, mLevel, mLabel, " : ",
                                  std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), " ms");
        else
            CLog::Instance()->Log(mCategory, mLevel, mLabel, " : ",
                                  std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), " micros");
    }
    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;

private:
    std::string mLabel;
    std::string mCategory;
    int mLevel;
    bool mMilliseconds;
    std::chrono::steady_clock::time_point mStart;
};

} // namespace Quorvel::WrapperLib
