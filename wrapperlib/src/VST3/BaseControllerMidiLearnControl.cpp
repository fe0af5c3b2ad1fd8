// MIDI learn from outside the editor: the learn switch and the learn target as the editor sets
// them, run on the message thread like every other change of the learn state.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/MessageThreadCall.h"

#include <exception>

namespace Quorvel::WrapperLib {

namespace {

template <class Fn>
Steinberg::tresult Guarded(const char* what, Fn&& fn)
{
    try
    {
        return fn();
    }
    catch (const std::exception& e)
    {
        CLog::Instance()->Log("midi", CLog::kError, what, " failed: ", e.what());
    }
    catch (...)
    {
        CLog::Instance()->Log("midi", CLog::kError, what, " failed");
    }
    return Steinberg::kResultFalse;
}

} // namespace

Steinberg::tresult PLUGIN_API BaseController::setMidiLearnMode(Steinberg::TBool on)
{
    return Guarded("setMidiLearnMode", [&] {
        if (!mInitialized)
            return Steinberg::kResultFalse;
        RunOnMessageThreadAndWait([&] {
            SetMidiAssignMode(on != 0);
            // Leaving the mode leaves no target behind for the next time.
            if (on == 0)
                SetCurrentParamIdSelectedForMidiCCAssignment(-1, false);
        });
        return Steinberg::kResultOk;
    });
}

Steinberg::tresult PLUGIN_API BaseController::selectMidiLearnTarget(Steinberg::Vst::ParamID id)
{
    return Guarded("selectMidiLearnTarget", [&] {
        if (!mInitialized || InternalParamIds::IsInternalParam(id))
            return Steinberg::kResultFalse;
        bool selected = false;
        RunOnMessageThreadAndWait([&] {
            if (!IsMidiAssignModeOn() || FindParameterQuietly(id, false) == nullptr)
                return;
            SetLastSelectedParameterId(id, false, false);
            selected = GetCurrentParamIdSelectedForMidiCCAssignment() == static_cast<int>(id);
        });
        return selected ? Steinberg::kResultOk : Steinberg::kResultFalse;
    });
}

Steinberg::tresult PLUGIN_API BaseController::getLearnedParameter(Steinberg::int16 channel, Steinberg::int16 controller,
                                                                  Steinberg::Vst::ParamID& id)
{
    return Guarded("getLearnedParameter", [&] {
        if (!mInitialized || channel < 0 || channel > 15 || controller < 0 || controller >= 130)
            return Steinberg::kResultFalse;
        int found = -1;
        RunOnMessageThreadAndWait([&] { found = GetAssignedParamId(controller, channel, false); });
        if (found < 0)
            return Steinberg::kResultFalse;
        id = static_cast<Steinberg::Vst::ParamID>(found);
        return Steinberg::kResultOk;
    });
}

} // namespace Quorvel::WrapperLib
