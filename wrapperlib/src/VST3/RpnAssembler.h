#pragma once

// Puts RPN and NRPN messages together from the control changes that carry them: 101/100 (RPN)
// or 99/98 (NRPN) give the parameter number, 6 and 38 the data. A message is complete once all
// four bytes are known; each complete message needs all four again.

#include <cstdint>
#include <optional>

namespace Quorvel::WrapperLib {

struct RpnMessage
{
    std::uint16_t mNumber = 0; // MSB x 128 + LSB
    std::uint16_t mValue = 0;  // MSB x 128 + LSB
    bool mIsNrpn = false;
    std::int32_t mChannel = 0;
};

class RpnAssembler
{
public:
    // Whether a controller number takes part in RPN and NRPN messages.
    static bool IsRpnController(int number)
    {
        return number == 6 || number == 38 || (number >= 98 && number <= 101);
    }

    // Feeds one control change (value 0..127); the message it completes, if any.
    std::optional<RpnMessage> Feed(int number, std::uint8_t value, int channel);

private:
    static constexpr std::uint8_t kUnknown = 0x80;
    void ForgetData() { mDataMsb = mDataLsb = kUnknown; }

    std::uint8_t mParamMsb = kUnknown;
    std::uint8_t mParamLsb = kUnknown;
    std::uint8_t mDataMsb = kUnknown;
    std::uint8_t mDataLsb = kUnknown;
    bool mIsNrpn = false;
    int mChannel = -1;
};

} // namespace Quorvel::WrapperLib
