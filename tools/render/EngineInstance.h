#pragma once

#include "engine/processor/ProcessorInterface.h"
#include "tools/render/EngineLibrary.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorvel::tools {

// One processor of an engine library, bound and initialised as the plug-in's engine hosting
// does it (SetHost, the parameter records by index, the internal block size written back into
// the Info record, Initialize), then driven one internal block at a time. Destruction
// terminates and deletes the processor; the library must outlive the instance.
class EngineInstance final : private Processor::IProcessorHandler
{
public:
    using MidiMessage = std::array<std::uint8_t, 3>;

    struct Parameter
    {
        std::int32_t id = -1;
        std::string name;
        float minimum = 0.0f;
        float maximum = 1.0f;
        bool isData = false;
    };

    // Throws CException when the processor cannot be created or bound.
    EngineInstance(EngineLibrary& library, float sampleRate);
    ~EngineInstance();

    EngineInstance(const EngineInstance&) = delete;
    EngineInstance& operator=(const EngineInstance&) = delete;

    float SampleRate() const { return mSampleRate; }
    unsigned BlockSize() const { return mBlockSize; }
    unsigned OutputCount() const { return mOutputCount; }
    const std::vector<Parameter>& Parameters() const { return mParameters; }

    // The parameter of that exact name, or null.
    const Parameter* FindParameter(const std::string& name) const;
    // Up to `count` names that contain `text` (ignoring case): hints for a mistyped name.
    std::vector<std::string> SimilarNames(const std::string& text, std::size_t count) const;

    // Sets a float parameter by name to a normalized value (0..1). Throws CException naming
    // an unknown or data parameter, or a value outside 0..1.
    void SetParameter(const std::string& name, float normalized);
    float GetParameter(const std::string& name) const;

    // Waits until the processor no longer reports its samples loading, asking it to submit
    // pending loads as the plug-in does once per host block. Returns false on timeout.
    bool WaitUntilLoaded(std::chrono::milliseconds timeout);
    bool IsLoading();

    // Host transport of the following blocks.
    void SetTransport(float tempo, bool playing, float songPosition);

    // One internal block (BlockSize() frames): the events are pushed (at most one queue's
    // worth: the caller keeps the rest for the next block), then Process. Returns the number
    // of events taken. The outputs are in Output(c) until the next block.
    std::size_t ProcessBlock(const MidiMessage* events, std::size_t count);
    const float* Output(unsigned channel) const { return mOutputs[channel]; }
    // What the plug-in does after each host block: drain the engine's outgoing lists and let
    // a pending sample load start.
    void EndHostBlock();

    // Messages the engine sent to its host's log ("kind: text"), oldest first.
    std::vector<std::string> TakeLog();

    // The event queue of one block inside the processor.
    static constexpr std::size_t kEventsPerBlock = 256;

private:
    void Log(const char* text, std::int32_t kind) override;
    void DumpData(const void* data, std::uint64_t size) override;

    Processor::IProcessor_V8* mProcessor = nullptr;
    float mSampleRate = 44100.0f;
    unsigned mBlockSize = 0;
    unsigned mOutputCount = 0;
    std::vector<Parameter> mParameters;
    std::unordered_map<std::string, std::size_t> mByName;
    std::vector<float> mStorage;
    std::vector<float*> mOutputs;
    Processor::ProcessDataWithBuffers mData;
    std::mutex mLogMutex; // the engine may log from any of its threads
    std::vector<std::string> mLog;
};

} // namespace Quorvel::tools
