#include "tools/render/EngineInstance.h"

#include "basictools/CException.h"
#include "tools/render/RenderCommand.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <thread>

namespace Quorvel::tools {

namespace {

using namespace Quorvel::Processor;

// Flushes denormals (FTZ and DAZ) around engine calls, as the plug-in's host does.
class FlushDenormalsScope
{
public:
    FlushDenormalsScope() : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | 0x8040u); }
    ~FlushDenormalsScope() { _mm_setcsr(mSaved); }
    FlushDenormalsScope(const FlushDenormalsScope&) = delete;
    FlushDenormalsScope& operator=(const FlushDenormalsScope&) = delete;

private:
    unsigned mSaved;
};

std::string BoundedText(const char* field, std::size_t size)
{
    std::size_t length = 0;
    while (length < size && field[length] != '\0')
        ++length;
    return std::string(field, length);
}

// Outputs the plug-in could ever route; anything beyond is a broken Info record.
constexpr unsigned kMaxOutputs = 32;
// The plug-in's rebufferizer refuses larger internal blocks.
constexpr unsigned kMaxBlockSize = 4095;

} // namespace

EngineInstance::EngineInstance(EngineLibrary& library, float sampleRate) : mSampleRate(sampleRate)
{
    IProcessor* created = library.Factory().CreateProcessor();
    if (created == nullptr)
        QUORVEL_THROW("the engine's factory created no processor (" + library.Path() + ")");
    // The factory's interface version (checked by EngineLibrary) says the object implements
    // at least the version-8 interface.
    mProcessor = static_cast<IProcessor_V8*>(created);

    try
    {
        if (!mProcessor->SetHost(this))
            QUORVEL_THROW("Processor init failed");

        const Info& info = *mProcessor->GetInfo();
        const std::uint32_t count = info.mParameterNumber;
        if (count == 0)
            QUORVEL_THROW("the engine's processor reports no parameters");
        mOutputCount = info.mOutputChannels;
        if (mOutputCount == 0 || mOutputCount > kMaxOutputs)
            QUORVEL_THROW("the engine's processor reports " + std::to_string(mOutputCount) + " outputs");

        mParameters.reserve(count);
        for (std::uint32_t index = 0; index < count; ++index)
        {
            ParameterInfo record;
            std::int32_t id = -1;
            if (!mProcessor->GetParameterInfo(index, &id, &record))
                QUORVEL_THROW("ERROR : Processor Parameters info can not be accessed for idx " + std::to_string(index));
            Parameter p;
            p.id = id;
            p.name = BoundedText(record.mName, sizeof(record.mName));
            p.minimum = record.mMinimum;
            p.maximum = record.mMaximum;
            p.isData = record.mValueKind == ParameterInfo::kDataValue;
            const auto [at, inserted] = mByName.emplace(p.name, mParameters.size());
            if (!inserted)
            {
                // The plug-in's name map keeps the later id too.
                std::lock_guard lock(mLogMutex);
                mLog.push_back("warning: duplicate parameter name '" + p.name + "' (ids " +
                               std::to_string(mParameters[at->second].id) + " and " + std::to_string(id) + ")");
                at->second = mParameters.size();
            }
            mParameters.push_back(std::move(p));
        }

        mBlockSize = mProcessor->GetInternalBlockSize(sampleRate);
        if (mBlockSize == 0 || mBlockSize > kMaxBlockSize)
            QUORVEL_THROW("New buffer size (" + std::to_string(mBlockSize) + ") is bigger than max allowed (" +
                          std::to_string(kMaxBlockSize + 1) + ")");
        // The caller's copy of the record, with the block size as its latency, goes back into
        // the processor, as the plug-in writes it.
        Info_V6 copy = *mProcessor->GetInfoV6();
        copy.mLatency = mBlockSize;
        *mProcessor->GetInfoV6() = copy;

        if (!mProcessor->Initialize(&mSampleRate))
            QUORVEL_THROW("the engine's processor refused the sample rate " + std::to_string(sampleRate));
    }
    catch (...)
    {
        mProcessor->Terminate();
        delete mProcessor;
        mProcessor = nullptr;
        throw;
    }

    // 16-byte aligned channels, each a whole number of four-float groups apart.
    const std::size_t stride = (mBlockSize + 3u) / 4u * 4u + 4u;
    mStorage.assign(stride * mOutputCount + 4u, 0.0f);
    float* base = mStorage.data();
    while (reinterpret_cast<std::uintptr_t>(base) % 16u != 0)
        ++base;
    for (unsigned c = 0; c < mOutputCount; ++c)
        mOutputs.push_back(base + c * stride);
    mData.mOutputs = mOutputs.data();
    mData.mOutputCount = mOutputCount;
    mData.mFrameCount = mBlockSize;
    mData.mSampleRate = mSampleRate;
    mData.mOffline = 1;
    mData.mTempo = 120.0f;
}

EngineInstance::~EngineInstance()
{
    if (mProcessor != nullptr)
    {
        mProcessor->Terminate();
        delete mProcessor;
    }
}

const EngineInstance::Parameter* EngineInstance::FindParameter(const std::string& name) const
{
    const auto at = mByName.find(name);
    return at == mByName.end() ? nullptr : &mParameters[at->second];
}

std::vector<std::string> EngineInstance::SimilarNames(const std::string& text, std::size_t count) const
{
    std::vector<std::string> names;
    names.reserve(mParameters.size());
    for (const Parameter& p : mParameters)
        names.push_back(p.name);
    return tools::SimilarNames(names, text, count);
}

void EngineInstance::SetParameter(const std::string& name, float normalized)
{
    const Parameter* p = FindParameter(name);
    if (p == nullptr)
        QUORVEL_THROW("unknown parameter '" + name + "'");
    if (p->isData)
        QUORVEL_THROW("parameter '" + name + "' holds data, not a value");
    if (!(normalized >= 0.0f && normalized <= 1.0f))
        QUORVEL_THROW("the value of parameter '" + name + "' must be a normalized value from 0 to 1");
    FlushDenormalsScope flush;
    if (!mProcessor->SetParameter(static_cast<std::uint32_t>(p->id), normalized))
        QUORVEL_THROW("the engine refused the value of parameter '" + name + "'");
}

float EngineInstance::GetParameter(const std::string& name) const
{
    const Parameter* p = FindParameter(name);
    if (p == nullptr)
        QUORVEL_THROW("unknown parameter '" + name + "'");
    float value = 0.0f;
    mProcessor->GetParameter(static_cast<std::uint32_t>(p->id), &value);
    return value;
}

bool EngineInstance::IsLoading()
{
    return mProcessor->GetLoadingState();
}

bool EngineInstance::WaitUntilLoaded(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (mProcessor->GetLoadingState())
    {
        mProcessor->FinishPendingLoads();
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void EngineInstance::SetTransport(float tempo, bool playing, float songPosition)
{
    mData.mTempo = tempo;
    mData.mPlaying = playing ? 1 : 0;
    mData.mSongPosition = songPosition;
}

std::size_t EngineInstance::ProcessBlock(const MidiMessage* events, std::size_t count)
{
    FlushDenormalsScope flush;
    mProcessor->BeginBlock();
    mProcessor->BeginEvents();
    const std::size_t taken = std::min(count, kEventsPerBlock);
    for (std::size_t i = 0; i < taken; ++i)
    {
        MIDIPacket packet;
        packet.mData[0] = events[i][0];
        packet.mData[1] = events[i][1];
        packet.mData[2] = events[i][2];
        mProcessor->PushMidiEvent(&packet);
    }
    mData.mFrameCount = mBlockSize;
    mProcessor->Process(&mData);
    ParameterPacket* parameters = nullptr;
    std::uint32_t parameterCount = 0;
    mProcessor->GetOutputParameters(&parameters, &parameterCount);
    return taken;
}

void EngineInstance::EndHostBlock()
{
    FlushDenormalsScope flush;
    DataPacket* data = nullptr;
    std::uint32_t dataCount = 0;
    mProcessor->GetOutputData(&data, &dataCount);
    MIDIPacket* events = nullptr;
    std::uint32_t eventCount = 0;
    mProcessor->GetOutputEvents(&events, &eventCount);
    if (mProcessor->GetLoadingState())
        mProcessor->FinishPendingLoads();
}

std::vector<std::string> EngineInstance::TakeLog()
{
    std::lock_guard lock(mLogMutex);
    std::vector<std::string> lines;
    lines.swap(mLog);
    return lines;
}

void EngineInstance::Log(const char* text, std::int32_t kind)
{
    const char* level = kind == kLogError ? "error" : kind == kLogWarning ? "warning" : "notice";
    std::lock_guard lock(mLogMutex);
    mLog.push_back(std::string(level) + ": " + (text != nullptr ? text : ""));
}

void EngineInstance::DumpData(const void* data, std::uint64_t size)
{
    (void)data;
    std::lock_guard lock(mLogMutex);
    mLog.push_back("notice: the engine dumped " + std::to_string(size) + " bytes (not kept)");
}

} // namespace Quorvel::tools
