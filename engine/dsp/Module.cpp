#include "engine/dsp/Module.h"

namespace Quorvel::dsp {

void Module::Init(unsigned maxBlockSize, float sampleRate)
{
    SetSampleRate(maxBlockSize, sampleRate);
    Reset(true);
    mFirstBlock = true;
    SetParamsChanged(true);
}

void Module::ResetModule(bool hard)
{
    Reset(hard);
    mFirstBlock = true;
    if (hard)
        SetParamsChanged(true);
}

bool RunModuleBlock(Module& module, const ModuleProcessContext& context)
{
    if (!module.UpdateParameters(context))
        return false;
    if (context.mInputCount > module.GetInputCount() || context.mOutputCount > module.GetOutputCount())
        return false;
    module.Process(context);
    module.SetFirstBlock(false);
    module.SetParamsChanged(false);
    return true;
}

} // namespace Quorvel::dsp
