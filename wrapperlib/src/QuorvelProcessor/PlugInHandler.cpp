#include "wrapperlib/src/QuorvelProcessor/PlugInHandler.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/DynamicLibrary.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>

namespace Quorvel::WrapperLib {

using namespace Quorvel::Processor;

namespace {

constexpr const char* kProcess = "process";

// A peer's fixed text field need not be terminated: never read past it.
std::string FieldText(const char (&field)[kTextFieldSize])
{
    return std::string(field, strnlen(field, kTextFieldSize));
}

void ReleaseFactory(IProcessorFactory* factory)
{
    try
    {
        delete factory;
    }
    catch (...)
    {
        CLog::Instance()->Log(kProcess, CLog::kError, "Exception while releasing an engine factory");
    }
}

std::string ExceptionText(std::exception_ptr error)
{
    try
    {
        std::rethrow_exception(error);
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "unknown exception";
    }
}

} // namespace

FactoryPair PlugInHandler::LoadPlugIn(DynamicLibrary& library, const std::string& path)
{
    library.Close();
    CLog& log = *CLog::Instance();
    log.Log(kProcess, CLog::kNotice, "Loading PlugIn ", path, "...");

    if (std::FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
    {
        log.Log(kProcess, CLog::kError, "Library not found - Path = ", path);
        return {};
    }
    if (!library.Load(path, false))
    {
        log.Log(kProcess, CLog::kError, "Library not loaded - Path = ", path, " Error : ", library.GetLastError());
        return {};
    }
    log.Log(kProcess, CLog::kInfo, "Loaded.");

    auto getProcessorFactory = library.GetFunction<GetProcessorFactoryFunction>(kGetProcessorFactorySymbol);
    const std::string processorSymbolError = library.GetLastError();
    // A library without a pre-processor is the common case, not an error.
    auto getPreProcessorFactory = library.GetFunction<GetProcessorFactoryFunction>("GetPreProcessorFactory");
    if (getProcessorFactory == nullptr)
    {
        log.Log(kProcess, CLog::kError, "Factory Create Error : ", processorSymbolError);
        return {};
    }
    log.Log(kProcess, CLog::kInfo, "Factory Create Ptr found.");

    FactoryPair pair;
    if (getPreProcessorFactory != nullptr)
        pair.mPreProcessorFactory = getPreProcessorFactory();
    pair.mProcessorFactory = getProcessorFactory();
    if (pair.mProcessorFactory == nullptr)
    {
        log.Log(kProcess, CLog::kError, "ERROR : Factory could not be created");
        ReleaseFactory(pair.mPreProcessorFactory);
        return {};
    }
    log.Log(kProcess, CLog::kInfo, "Factory loaded");
    log.Log(kProcess, CLog::kInfo, " -- Version : ", FieldText(pair.mProcessorFactory->mVersion));
    log.Log(kProcess, CLog::kInfo, " -- Vendor  : ", FieldText(pair.mProcessorFactory->mVendor));
    log.Log(kProcess, CLog::kInfo, " -- Name    : ", FieldText(pair.mProcessorFactory->mName));
    return pair;
}

void PlugInHandler::ProcessorDeleter::operator()(IProcessor* processor) const
{
    try
    {
        delete processor;
    }
    catch (...)
    {
        CLog::Instance()->Log(kProcess, CLog::kError, "Exception while deleting an audio engine: ",
                              ExceptionText(std::current_exception()));
    }
}

Info_V6 PlugInHandler::MakeEmptyInfo()
{
    Info_V6 info;
    info.mParameterNumber = 0;
    info.mOutputChannels = 0;
    info.mInputChannels = 0;
    info.mAdditionalOutputChannels = 0;
    info.mLatency = 0;
    info.mVersion = 0;
    info.mAdditionalInputChannels = 0;
    info.mOptionFlag = 0;
    info.mMidiOutputPorts = 0;
    info.mMinSampleRate = kDefaultMinSampleRate;
    info.mMaxSampleRate = kDefaultMaxSampleRate;
    return info;
}

PlugInHandler::PlugInHandler(std::string name, std::int32_t instrumentId, IProcessorFactory* factory,
                             ITimingSink* timingSink)
    : mName(std::move(name))
    , mInstrumentId(instrumentId)
    , mInfo(MakeEmptyInfo())
    , mTimingSink(timingSink)
{
    if (factory != nullptr)
        mProcessor.reset(factory->CreateProcessor());
}

PlugInHandler::~PlugInHandler()
{
    if (mInitialized)
    {
        Terminate();
        CLog::Instance()->Log(kProcess, CLog::kInfo, "Dtor (call terminate) for plugins ", mName, "...");
    }
    // Members go in reverse order of declaration: the processor last, after everything that
    // pointed into it.
}

void PlugInHandler::Log(const char* text, std::int32_t kind)
{
    const int level = kind == kLogWarning ? CLog::kWarning : kind == kLogError ? CLog::kError : CLog::kNotice;
    CLog::Instance()->Log("external", level, text != nullptr ? text : "");
}

void PlugInHandler::DumpData(const void* data, std::uint64_t size)
{
    // The file name comes from the clock alone; only characters that are safe in a file name
    // are kept, so nothing the engine sends can steer the path.
    char timeText[64] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    asctime_r(&local, timeText);
    std::string fileName;
    for (const char* p = timeText; *p != '\0'; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ':')
            fileName += static_cast<char>(c);
    }
    fileName += ".dumplog";

    CLog& log = *CLog::Instance();
    log.Log("external", CLog::kNotice, "Dump data in file ", fileName);

    const std::size_t length =
        data == nullptr ? 0 : strnlen(static_cast<const char*>(data), static_cast<std::size_t>(size));
    // Written beside the target and renamed over it, so a full disk never leaves half a dump.
    const std::string temporary = fileName + ".tmp" + std::to_string(::getpid());
    bool written = false;
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (file)
        {
            file.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
            file.close();
            written = !file.fail();
        }
    }
    if (!written || std::rename(temporary.c_str(), fileName.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        log.Log("external", CLog::kError, "File failed to open", fileName);
    }
}

bool PlugInHandler::BindProcessor(IProcessor& processor, std::int32_t idOffset, bool legacyInfo, IdMap& idMap,
                                  NameMap& nameMap)
{
    CLog& log = *CLog::Instance();
    if (!processor.SetHost(this))
    {
        log.Log(kProcess, CLog::kError, "Processor init failed");
        return false;
    }

    idMap.clear();
    nameMap.clear();
    const Info* base = processor.GetInfo();
    if (base == nullptr)
    {
        log.Log(kProcess, CLog::kError, "Processor init failed: the engine has no info record");
        return false;
    }
    const std::uint32_t count = base->mParameterNumber;
    idMap.reserve(count);
    nameMap.reserve(count);
    mAllContinuous = true;
    bool duplicateName = false;
    for (std::uint32_t index = 0; index < count; ++index)
    {
        ParameterInfo record;
        std::int32_t id = -1;
        if (!processor.GetParameterInfo(index, &id, &record))
        {
            log.Log(kProcess, CLog::kError, "ERROR : Processor Parameters info can not be accessed for idx ", index);
            return false;
        }
        if (record.mDiscreteValueCount != 0)
            mAllContinuous = false;
        const std::int32_t key = id + idOffset;
        const std::string name(record.mName, strnlen(record.mName, kTextFieldSize));

        const auto [named, insertedName] = nameMap.try_emplace(name, key);
        if (!insertedName)
        {
            named->second = key;
            log.Log(kProcess, CLog::kError, "Duplicate param name: ", name, ", idx: ", index, ", paramId:", key);
            duplicateName = true;
        }
        const auto [entry, insertedId] = idMap.try_emplace(key, record);
        if (!insertedId)
        {
            entry->second = record;
            log.Log(kProcess, CLog::kError, "Duplicate param id: ", key, " for param: ", name, ", idx: ", index);
        }
    }
    if (count > 0 && duplicateName)
        QUORVEL_THROW("[PluginHandler] Duplicate param name found in processor during initialisation");

    if (processor.GetInfo()->mParameterNumber == 0)
        log.Log(kProcess, CLog::kError, "Condition failed  => ", "inProcessor.GetInfo().mParameterNumber != 0", "\n",
                "in file : ", "PlugInHandler", ":", 188, "\n",
                "ERROR : inProcessor.GetInfo().mParameterNumber empty !");

    // The info copy: only what the processor's interface version provides; the rest stays 0.
    mInfo = MakeEmptyInfo();
    const auto* v2 = static_cast<const Info_V2*>(base);
    const std::uint32_t version = legacyInfo ? 0 : v2->mVersion;
    if (version < 2 || version > 9)
    {
        mInfo.mParameterNumber = base->mParameterNumber;
        mInfo.mOutputChannels = base->mOutputChannels;
        mInfo.mInputChannels = base->mInputChannels;
    }
    else if (version <= 5)
    {
        mInfo.mParameterNumber = v2->mParameterNumber;
        mInfo.mOutputChannels = v2->mOutputChannels;
        mInfo.mInputChannels = v2->mInputChannels;
        mInfo.mAdditionalOutputChannels = v2->mAdditionalOutputChannels;
        mInfo.mLatency = v2->mLatency;
        mInfo.mVersion = v2->mVersion;
        if (version >= 4)
        {
            const auto* v4 = static_cast<const Info_V4*>(v2);
            mInfo.mAdditionalInputChannels = v4->mAdditionalInputChannels;
            if (version == 5)
                mInfo.mOptionFlag = static_cast<const Info_V5*>(v4)->mOptionFlag;
        }
    }
    else
    {
        const Info_V6* full = static_cast<IProcessor_V6&>(processor).GetInfoV6();
        if (full == nullptr)
        {
            log.Log(kProcess, CLog::kError, "Processor init failed: the engine has no info record");
            return false;
        }
        const Info_V6& v6 = *full;
        mInfo.mParameterNumber = v6.mParameterNumber;
        mInfo.mOutputChannels = v6.mOutputChannels;
        mInfo.mInputChannels = v6.mInputChannels;
        mInfo.mAdditionalOutputChannels = v6.mAdditionalOutputChannels;
        mInfo.mLatency = v6.mLatency;
        mInfo.mVersion = v6.mVersion;
        mInfo.mAdditionalInputChannels = v6.mAdditionalInputChannels;
        mInfo.mOptionFlag = v6.mOptionFlag;
        mInfo.mMidiOutputPorts = v6.mMidiOutputPorts;
        if (version == 9)
        {
            mInfo.mMinSampleRate = v6.mMinSampleRate;
            mInfo.mMaxSampleRate = v6.mMaxSampleRate;
        }
    }

    // Existing feedback buffers keep their content; new ones start silent.
    mFeedbackBuffers.resize(mInfo.mAdditionalOutputChannels);
    mFeedbackPointers.clear();
    for (auto& buffer : mFeedbackBuffers)
    {
        buffer.resize(kFeedbackBufferFrames, 0.0f);
        mFeedbackPointers.push_back(buffer.data());
    }

    if (!BindSubBlocks(idOffset))
        return false;
    mInitialized = true;
    return true;
}

bool PlugInHandler::InitProcessor(bool legacyInfo)
{
    if (mProcessor == nullptr)
    {
        CLog::Instance()->Log(kProcess, CLog::kError, "Processor has not been initialized");
        return false;
    }
    return BindProcessor(*mProcessor, 0, legacyInfo, mIdMap, mNameMap);
}

bool PlugInHandler::Init(const float* sampleRate)
{
    CLog& log = *CLog::Instance();
    if (!mInitialized)
    {
        log.Log("init", CLog::kError, "PlugInHandler : audio engine not yet initialized");
        return false;
    }
    if (sampleRate == nullptr || mProcessor == nullptr)
        return false;
    const std::uint32_t version = GetVersion();
    if (version > 1)
    {
        auto& processor = static_cast<IProcessor_V2&>(*mProcessor);
        const std::uint32_t blockSize = processor.GetInternalBlockSize(*sampleRate);
        // Checked before the engine hears of it: a refused size must not reach its info record.
        if (blockSize > kMaxInternalBlockSize)
        {
            log.Log(kProcess, CLog::kError, "New buffer size (", blockSize, ") is bigger than max allowed (",
                    kMaxInternalBlockSize + 1, ")");
            return false;
        }
        // A sub-block of no frames would never complete.
        if (blockSize == 0)
        {
            log.Log(kProcess, CLog::kError, "New buffer size (0) is not a usable internal block size");
            return false;
        }
        if (version >= 4)
        {
            mInfo.mLatency = blockSize;
            WriteInfoBack();
        }
        SetInternalBlockSize(blockSize);
        log.Log(kProcess, CLog::kNotice, "Changed rebufferized buffer size to ", blockSize, " samples");
    }
    log.Log(kProcess, CLog::kNotice, "SetUpProcessing to audio engine, samplerate=", *sampleRate);
    return mProcessor->Initialize(sampleRate);
}

void PlugInHandler::WriteInfoBack()
{
    const std::uint32_t version = GetVersion();
    if (version >= 6)
    {
        Info_V6* record = static_cast<IProcessor_V6&>(*mProcessor).GetInfoV6();
        if (record == nullptr)
            return;
        Info_V6& target = *record;
        const float minRate = target.mMinSampleRate;
        const float maxRate = target.mMaxSampleRate;
        target = mInfo;
        if (version < 9)
        {
            target.mMinSampleRate = minRate;
            target.mMaxSampleRate = maxRate;
        }
        return;
    }
    Info* base = mProcessor->GetInfo();
    if (base == nullptr)
        return;
    auto* v4 = static_cast<Info_V4*>(static_cast<Info_V2*>(base));
    v4->mParameterNumber = mInfo.mParameterNumber;
    v4->mOutputChannels = mInfo.mOutputChannels;
    v4->mInputChannels = mInfo.mInputChannels;
    v4->mAdditionalOutputChannels = mInfo.mAdditionalOutputChannels;
    v4->mLatency = mInfo.mLatency;
    v4->mVersion = mInfo.mVersion;
    v4->mAdditionalInputChannels = mInfo.mAdditionalInputChannels;
    if (version == 5)
        static_cast<Info_V5*>(v4)->mOptionFlag = mInfo.mOptionFlag;
}

bool PlugInHandler::Terminate()
{
    if (!mInitialized)
    {
        CLog::Instance()->Log(kProcess, CLog::kError, "ERROR : Handler is not initialized, always call initialize first");
        return false;
    }
    // The last chance to write what the audio thread could only count.
    ReportAudioThreadErrors();
    if (mProcessor != nullptr)
    {
        bool terminated = false;
        try
        {
            terminated = mProcessor->Terminate();
        }
        catch (...)
        {
            CLog::Instance()->Log(kProcess, CLog::kError, "Exception while terminating the audio engine ", mName, ": ",
                                  ExceptionText(std::current_exception()));
        }
        if (!terminated)
            return false;
    }
    mNameMap.clear();
    mIdMap.clear();
    mInitialized = false;
    return true;
}

bool PlugInHandler::SetParameter(const ParamDescriptor& descriptor, float value)
{
    if (!mInitialized || mProcessor == nullptr)
        return false;
    return mProcessor->SetParameter(static_cast<std::uint32_t>(descriptor.mPlugInsBinding), value);
}

bool PlugInHandler::GetParameter(std::int32_t engineId, float& value)
{
    if (!mInitialized || mProcessor == nullptr)
        return false;
    return mProcessor->GetParameter(static_cast<std::uint32_t>(engineId), &value);
}

bool PlugInHandler::SetParameterData(std::int32_t engineId, const void* data, std::uint32_t& size)
{
    if (!mInitialized || mProcessor == nullptr)
        return false;
    // The interface's data-setting slot.
    return mProcessor->IsDataParameter(static_cast<std::uint32_t>(engineId), data, &size);
}

bool PlugInHandler::GetParameterData(std::int32_t engineId, void* buffer, std::uint32_t& length)
{
    if (!mInitialized || mProcessor == nullptr)
        return false;
    return mProcessor->GetParameterData(static_cast<std::uint32_t>(engineId), buffer, &length);
}

const PlugInHandler::IdMap& PlugInHandler::GetParameterMap(std::int32_t processorIndex) const
{
    (void)processorIndex;
    return mIdMap;
}

bool PlugInHandler::ProcessPreProcessor(ProcessDataWithBuffers& data)
{
    (void)data;
    return false;
}

const Info_V6& PlugInHandler::GetInfo() const
{
    return mInfo;
}

bool PlugInHandler::IsPreProcessorParameter(std::int32_t engineId) const
{
    (void)engineId;
    return false;
}

std::optional<std::int32_t> PlugInHandler::FindPreProcessorParamId(const std::string& name) const
{
    (void)name;
    return std::nullopt;
}

void PlugInHandler::LinkPreProcessorParam(std::int32_t engineId, std::int32_t linkedId)
{
    mParameterLinks[engineId] = linkedId;
}

bool PlugInHandler::IsPreProcessorActive() const
{
    return false;
}

std::int32_t PlugInHandler::GetProcessorValueCount(std::int32_t engineId) const
{
    (void)engineId;
    return 0;
}

void PlugInHandler::SetPreProcessorHandler(PrePlugInHandler* handler)
{
    (void)handler;
}

void PlugInHandler::SetPreProcessorActive(bool active)
{
    (void)active;
}

void PlugInHandler::AddSendToPreProcessorDuringTransition(std::int32_t engineId)
{
    (void)engineId;
}

void PlugInHandler::AddTransitionTrigger(std::int32_t engineId)
{
    mTransitionTriggers.insert(engineId);
}

const PlugInHandler::LinkMap& PlugInHandler::GetParameterLinks() const
{
    return mParameterLinks;
}

std::int32_t PlugInHandler::GetDiscreteValueCount(std::int32_t engineId) const
{
    const auto found = mIdMap.find(engineId);
    return found == mIdMap.end() ? 0 : static_cast<std::int32_t>(found->second.mDiscreteValueCount);
}

} // namespace Quorvel::WrapperLib
