#pragma once

#include "engine/dsp/ModuleProcessContext.h"
#include "engine/dsp/ParamNameBuffer.h"

#include <cstdint>
#include <string>

namespace Quorvel::dsp {

// An engine signal-processing block: a name, channel counts, parameters by index and the
// per-block protocol. The owner calls Init (and again on every rate or block-size change), then
// per block UpdateParameters and, when it returned true and the channel counts fit, Process,
// after which it clears the first-block flag and the change flags (see RunModuleBlock).
//
// UpdateParameters, Process and Reset run on the audio thread: they allocate nothing and take
// no lock. SetSampleRate sizes every buffer a module needs.
class Module
{
public:
    Module(std::string name, uint32_t inputCount, uint32_t outputCount)
        : mName(std::move(name)), mInputCount(inputCount), mOutputCount(outputCount)
    {
    }
    virtual ~Module() = default;

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // SetSampleRate, a hard Reset, first-block flag and every change flag set.
    virtual void Init(unsigned maxBlockSize, float sampleRate);
    // Stops background work before destruction; nothing to stop in a plain module.
    virtual void Terminate() {}
    // Reset without a rate change; a hard reset also marks every parameter changed.
    virtual void ResetModule(bool hard);
    virtual bool SetParameterNormalized(unsigned index, float value) = 0;
    virtual float GetParameterNormalized(unsigned index) = 0;
    virtual void GetParameterName(unsigned index, ParamNameBuffer& name) = 0;
    virtual void SetSampleRate(unsigned maxBlockSize, float sampleRate) = 0;
    virtual void Reset(bool hard) = 0;
    virtual bool UpdateParameters(const ModuleProcessContext& context) = 0;
    virtual void SetParamsChanged(bool changed) { (void)changed; }
    virtual bool Process(const ModuleProcessContext& context) = 0;

    const std::string& GetName() const { return mName; }
    uint32_t GetInputCount() const { return mInputCount; }
    uint32_t GetOutputCount() const { return mOutputCount; }

    // Set after construction, Init and ResetModule; cleared by the owner after every processed
    // block. Modules jump their smoothers instead of gliding while it is set.
    bool IsFirstBlock() const { return mFirstBlock; }
    void SetFirstBlock(bool firstBlock) { mFirstBlock = firstBlock; }

protected:
    // For wrappers whose channel counts follow from members constructed after the Module part
    // (a variant's inputs, a dry/wet wrapper's modulation input, a narrowed module).
    void SetChannelCounts(uint32_t inputCount, uint32_t outputCount)
    {
        mInputCount = inputCount;
        mOutputCount = outputCount;
    }

private:
    std::string mName;
    uint32_t mInputCount;
    uint32_t mOutputCount;
    bool mFirstBlock = true;
};

// The owner's per-block run of one module: UpdateParameters; when it returns true and the
// context brings no more channels than the module declares, Process, then the first-block flag
// and the change flags are cleared. Returns whether the module was processed; a skipped module
// keeps its pending changes for the next block.
bool RunModuleBlock(Module& module, const ModuleProcessContext& context);

} // namespace Quorvel::dsp
