#include "wrapperlib/src/VST3/RpnAssembler.h"

namespace Quorvel::WrapperLib {

std::optional<RpnMessage> RpnAssembler::Feed(int number, std::uint8_t value, int channel)
{
    value &= 0x7F;
    if (channel != mChannel)
    {
        ForgetData();
        mChannel = channel;
    }
    switch (number)
    {
    case 99:
    case 101:
        mParamMsb = value;
        mIsNrpn = number == 99;
        ForgetData();
        return std::nullopt;
    case 98:
    case 100:
        mParamLsb = value;
        mIsNrpn = number == 98;
        ForgetData();
        return std::nullopt;
    case 6:
        mDataMsb = value;
        break;
    case 38:
        mDataLsb = value;
        break;
    default:
        return std::nullopt;
    }
    if (mParamMsb == kUnknown || mParamLsb == kUnknown || mDataMsb == kUnknown || mDataLsb == kUnknown)
        return std::nullopt;
    RpnMessage message;
    message.mNumber = static_cast<std::uint16_t>(mParamMsb * 128 + mParamLsb);
    message.mValue = static_cast<std::uint16_t>(mDataMsb * 128 + mDataLsb);
    message.mIsNrpn = mIsNrpn;
    message.mChannel = channel;
    mParamMsb = mParamLsb = kUnknown;
    ForgetData();
    mIsNrpn = false;
    return message;
}

} // namespace Quorvel::WrapperLib
