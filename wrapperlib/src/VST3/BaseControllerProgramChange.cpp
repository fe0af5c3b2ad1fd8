// Program change and bank select: MIDI messages that choose what the preset browser plays
// (an entry of the loaded playlist, a playlist, a song) rather than move a parameter.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"

#include <cmath>

namespace Quorvel::WrapperLib {

namespace {

// A normalized MIDI data byte back to 0..127, half away from zero.
int MidiIndex(double value) { return static_cast<int>(std::lround(value * 127.0)); }

// The MIDI channel setting: 0 listens to every channel, 1-16 to that channel only.
bool ListensTo(int channelSetting, int channel) { return channelSetting == 0 || channelSetting == channel + 1; }

} // namespace

bool BaseController::HandleProgramChange(std::uint32_t id, int channelSetting, float value)
{
    const auto first = GetReservedVstParamId(ReservedKey::kProgramChange1, 0u);
    if (!first || id < *first || id >= *first + 16)
        return false;
    if ((GetParamDescriptor(id).mHostFlags & HostParamFlags::kProgramChange) == 0)
        return false;
    const int channel = static_cast<int>(id - *first);
    CLog::Instance()->Log("midi", CLog::kNotice, "Program Change message catch to select a preset chan ", channel,
                          " val ", value);
    if (!ListensTo(channelSetting, channel))
        return false;
    if (mPresetManager != nullptr)
        mBrowser->SelectPlaylistEntry(MidiIndex(value));
    return true;
}

Steinberg::tresult BaseController::HandleBankSelect(int number, int channel, double value)
{
    const bool song = number == 32;
    CLog::Instance()->Log("midi", CLog::kNotice,
                          song ? "Midi message catch to select a song " : "Midi message catch to select a playlist ",
                          number, " chan ", channel, " val ", value);
    if (!ListensTo(mMirrors.mMidiChannelSetting, channel))
        return Steinberg::kResultOk;
    if (song)
        mBrowser->SelectPlaylistSong(MidiIndex(value));
    else
        mBrowser->SelectPlaylist(MidiIndex(value));
    return Steinberg::kResultOk;
}

} // namespace Quorvel::WrapperLib
