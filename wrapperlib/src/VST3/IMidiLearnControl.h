#pragma once

// MIDI learn driven from outside the editor: what the editor's learn switch and a touched widget
// do, offered by the plug-in object to a stand-alone host, a remote surface or a test host that
// has no editor to click. A host finds it by asking the plug-in's component for its identifier.
// Header only: a host includes it without linking anything of the plug-in.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/vst/vsttypes.h"

namespace Quorvel::WrapperLib {

class IMidiLearnControl : public Steinberg::FUnknown
{
public:
    // Switches the learn mode ("MIDI Assign") on or off. kResultFalse before initialize.
    virtual Steinberg::tresult PLUGIN_API setMidiLearnMode(Steinberg::TBool on) = 0;
    // Makes a host parameter the learn target, as touching its widget while learning does; the
    // next MIDI controller that arrives is assigned to it. kResultFalse when learning is off or
    // the parameter cannot be learned (unknown, internal or not MIDI-assignable).
    virtual Steinberg::tresult PLUGIN_API selectMidiLearnTarget(Steinberg::Vst::ParamID id) = 0;
    // The parameter a controller of the current configuration drives, or kResultFalse when the
    // controller is not assigned (channel 0 to 15, controller 0 to 129).
    virtual Steinberg::tresult PLUGIN_API getLearnedParameter(Steinberg::int16 channel, Steinberg::int16 controller,
                                                              Steinberg::Vst::ParamID& id) = 0;
    static const Steinberg::FUID iid;
};
DECLARE_CLASS_IID(IMidiLearnControl, 0x8D3A61C2, 0x5B7E4F19, 0xA2C46E03, 0x71F95B2D)

inline const Steinberg::FUID IMidiLearnControl::iid(IMidiLearnControl_iid);

} // namespace Quorvel::WrapperLib
