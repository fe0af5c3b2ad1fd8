#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/xml/RequireAttribute.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/QuorvelProcessor/CTiming.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/QuorvelProcessor/XmlHelpers.h"

#include <cmath>
#include <filesystem>

namespace Quorvel::WrapperLib {

using namespace XmlHelpers;

namespace {

constexpr int kFailed = 2;
constexpr int kRead = 1;

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Engine libraries are shared objects on Linux: lib<name>.so in the named folder.
std::string MakeLibraryPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + "lib" + name + ".so";
}

bool IsContainedRelativePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    if (path.size() >= 2 && path[1] == ':')
        return false; // a drive prefix
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return true;
}

} // namespace

std::int64_t EvaluateCondition(const std::string& text, const SPredefinedInfo& info)
{
    const std::string resolved = ResolveConstant(text, info.mStringConstants);
    const double value = ArithmeticExpression(resolved).Evaluate(info.mNumericConstants);
    return static_cast<std::int64_t>(std::trunc(value));
}

ContentLoader::ContentLoader(std::uint32_t instrumentId, bool isMainLoader, std::vector<std::string> midiControllerNames)
    : mInstrumentId(instrumentId)
    , mIsMainLoader(isMainLoader)
    , mMidiControllerNames(std::move(midiControllerNames))
{
    mPredefinedInfo.mLoader = this;
    mPredefinedInfo.mParamDescriptors = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId);
}

ContentLoader::~ContentLoader() = default;

ParameterDescriptors& ContentLoader::GetParameterDescriptors() const
{
    return InstrumentParamDescArray::GetInstrumentDescriptors(mInstrumentId);
}

void ContentLoader::OnPredefinedInfoRead(SPredefinedInfo&) {}

void ContentLoader::OnConstantsRead(const DoubleConstants&) {}

std::unique_ptr<ParametersParsingHelper> ContentLoader::CreateParametersParsingHelper(
    ParameterDescriptors& descriptors, bool readingVst, bool withMidiCCHelpers, bool allowAssignableInternalParam,
    bool midiAssignableByDefault)
{
    return std::make_unique<ParametersParsingHelper>(descriptors, readingVst, withMidiCCHelpers,
                                                     allowAssignableInternalParam, midiAssignableByDefault);
}

bool ContentLoader::IsStudioOne() const
{
    return mHostName.find("Studio One") != std::string::npos;
}

int ContentLoader::ReadContent(const std::string& hostName)
{
    mHostName = hostName;
    mPredefinedInfo.mCurrentFile = mFilePath;
    const CTiming timing("Read Parameter XML " + FileNameOf(mFilePath), "timing", CLog::kInfo, true);
    InstrumentParamDescArray::AddInstrument(mInstrumentId);
    auto* log = CLog::Instance();

    if (mFilePath.empty()) {
        log->Log("description", CLog::kNotice, "[XML] File not initialized, unlock and exit.");
        return kFailed;
    }
    log->Log("description", CLog::kNotice, "Parsing processor contents file ", mFilePath);

    std::unique_ptr<xml_tools::XmlDoc> document;
    std::string buffer;
    try {
        const XmlNode* root = xml_tools::ParseXmlFileRoot(mFilePath, document, buffer, false);
        xml_tools::RequireNode(root, __FILE__, __LINE__, "rootnode");
        mRootNode = root;
        ParameterDescriptors& descriptors = GetParameterDescriptors();

        int major = 0;
        int minor = 0;
        int bugfix = 0;
        xml_tools::ReadVersion(root, major, minor, bugfix);
        // Stored in one byte each.
        if (major >= 128)
            throw CException("Version major should be inferior to 127", "ReadContent", __LINE__);
        if (minor >= 128)
            throw CException("Version minor should be inferior to 127", "ReadContent", __LINE__);
        if (bugfix >= 128)
            throw CException("Version bugfix should be inferior to 127", "ReadContent", __LINE__);
        descriptors.SetDescriptionVersion(static_cast<std::uint8_t>(major), static_cast<std::uint8_t>(minor),
                                          static_cast<std::uint8_t>(bugfix));
        descriptors.mGeneratedInstrumentVersion = ValueText(Attribute(*root, "instrument_version_generated"));

        if (const auto* a = Attribute(*root, "plexaro_params"))
            mPlexaroParams = xml_tools::GetBoolAttribute(a, "rootnode");
        if (const auto* a = Attribute(*root, "allow-assignable-internal-param"))
            mAllowAssignableInternalParam = xml_tools::GetBoolAttribute(a, "rootnode");
        if (const auto* a = Attribute(*root, "midi-assignable-by-default"))
            mMidiAssignableByDefault = xml_tools::GetBoolAttribute(a, "rootnode");

        ReadProcessors(*root);

        mPredefinedInfo.mNumericConstants.clear();
        if (!ParseConstants(*root, mPredefinedInfo))
            QUORVEL_THROW("[Param XML] Couldn't parse constants node.");
        OnConstantsRead(mPredefinedInfo.mNumericConstants);
        mPredefinedInfo.mParamDescriptors = &descriptors;
        ReadItemLists(*root, mPredefinedInfo, true);
        ReadMappingTables(*root, mPredefinedInfo);
        OnPredefinedInfoRead(mPredefinedInfo);
        ReadParamDescription();
    } catch (const std::exception& e) {
        log->Log("description", CLog::kError, "[XML] Error on parse file ", mFilePath, " : ", e.what());
        mPredefinedInfo.mIncludedFiles.clear();
        mRootNode = nullptr;
        return kFailed;
    } catch (...) {
        log->Log("description", CLog::kError, "[XML] Error on parse file ", mFilePath);
        mPredefinedInfo.mIncludedFiles.clear();
        mRootNode = nullptr;
        return kFailed;
    }
    mRootNode = nullptr;
    document.reset();

    if (!CheckMandatoryParameters()) {
        log->Log("description", CLog::kNotice, "[XML] CheckQuorvelMandatoryParameterDescriptors failed, exit.",
                 mFilePath);
        return kFailed;
    }
    mPredefinedInfo.mIncludedFiles.clear();
    return kRead;
}

void ContentLoader::ReadProcessors(const XmlNode& root)
{
    const XmlNode* first = FirstElementNamed(root, "processor");
    if (first == nullptr) {
        mMainProcessorName.clear();
    }
    const bool onlyOne = first != nullptr && NextElementNamed(first, "processor") == nullptr;
    if (mIsMainLoader && first != nullptr)
        for (const XmlNode* p = first; p != nullptr; p = NextElementNamed(p, "processor"))
            ReadProcessorNode(*p, onlyOne);

    if (onlyOne) {
        const XmlAttribute* instance = Attribute(*first, "instance");
        RequireAttribute(instance, __FILE__, __LINE__, "instance");
        mMainProcessorName = ValueText(instance);
        return;
    }
    if (const auto main = ProcessorDescriptors::Instance()->FindMain()) {
        mMainProcessorName = main->mProcessorInstanceName;
        return;
    }
    CLog::Instance()->Log("description", CLog::kError, "ProcessorDescriptors: main processor not found.");
    mMainProcessorName = ProcessorDescriptors::GetDefaultDescriptor().mProcessorInstanceName;
}

void ContentLoader::ReadProcessorNode(const XmlNode& node, bool onlyProcessor)
{
    const XmlAttribute* instance = Attribute(node, "instance");
    RequireAttribute(instance, __FILE__, __LINE__, "instance");
    const XmlAttribute* libName = Attribute(node, "libname");
    RequireAttribute(libName, __FILE__, __LINE__, "libname");
    const XmlAttribute* libPath = Attribute(node, "libpath");
    RequireAttribute(libPath, __FILE__, __LINE__, "libpath");

    const std::string instanceName = ValueText(instance);
    const std::string path = MakeLibraryPath(ValueText(libPath), ValueText(libName));
    bool isMain = onlyProcessor;
    if (const XmlAttribute* mainAttribute = Attribute(node, "is_main"))
        isMain = xml_tools::ParseBool(Value(mainAttribute), instanceName, "is_main");

    auto* log = CLog::Instance();
    switch (ProcessorDescriptors::Instance()->AddDescriptor(path, instanceName, isMain)) {
    case ProcessorDescriptors::AddResult::kDuplicateName:
        QUORVEL_THROW("Duplicate processor name " + instanceName);
    case ProcessorDescriptors::AddResult::kRefused:
        log->Log("description", CLog::kError, "processor descriptor could not be added",
                 "\n[LOG] ## instance_name = ", instanceName);
        break;
    case ProcessorDescriptors::AddResult::kAdded:
        break;
    }
    log->Log("description", CLog::kInfo, "Processor : id=", instanceName, ", name=", path);
}

XmlDocument& ContentLoader::LoadIncludedXmlFile(const XmlNode& node, SPredefinedInfo& info, std::string& absolutePath)
{
    const XmlAttribute* fileAttribute = Attribute(node, "filename");
    RequireAttribute(fileAttribute, __FILE__, __LINE__, "filename");
    const std::string fileName = ValueText(fileAttribute);
    // A description may come from anywhere: an included file stays inside the including file's
    // folder (no absolute path, drive prefix or climbing component).
    if (!IsContainedRelativePath(fileName))
        QUORVEL_THROW("xml file '" + fileName + "' must be a relative path inside the description's folder.");

    const std::string& current = info.mCurrentFile;
    const std::size_t slash = current.rfind('/');
    std::string folder;
    if (slash != std::string::npos)
        folder = slash == 0 ? std::string("/") : current.substr(0, slash);
    std::string candidate = folder;
    if (!folder.empty() && folder.back() != '/' && (fileName.empty() || fileName.front() != '/'))
        candidate += '/';
    candidate += fileName;

    std::error_code error;
    if (!std::filesystem::exists(candidate, error))
        QUORVEL_THROW("xml file '" + candidate + "' not found.");
    absolutePath = std::filesystem::canonical(std::filesystem::absolute(candidate)).string();

    auto& holder = info.mIncludedFiles[absolutePath];
    if (!holder) {
        if (!xml_tools::LoadXmlDocument(absolutePath, holder, false)) {
            info.mIncludedFiles.erase(absolutePath);
            QUORVEL_THROW("Failed to parse xml file '" + absolutePath + "'");
        }
    }
    XmlDocument& document = *info.mIncludedFiles[absolutePath];
    if (document.Root() == nullptr)
        QUORVEL_THROW("xml file '" + absolutePath + "' has no root node.");
    return document;
}

bool ContentLoader::CheckMandatoryParameters()
{
    auto* log = CLog::Instance();
    log->Log("description", CLog::kInfo, "[XML] Check Internal Params Mandatory.");
    ParameterDescriptors& descriptors = GetParameterDescriptors();

    // Values that must never come back from a saved state or a preset.
    const auto markTransient = [&descriptors](std::uint32_t id) {
        const ParamDescriptor& d = descriptors.GetDescriptorForQuorvelMandatoryParameter(id);
        const std::uint64_t flags =
            (d.mFlags & ~(ParamFlags::kSavedInState | ParamFlags::kSavedInPreset)) | ParamFlags::kIgnoreOnLoad;
        descriptors.SetDescriptorFlags(id, flags);
    };
    // A run of 128 parameters named <prefix>1 to <prefix>128 with consecutive ids.
    const auto completeRun = [&descriptors](const std::string& prefix) {
        const auto first = descriptors.FindParamIdByName(prefix + "1");
        if (!first)
            return true;
        for (std::uint32_t i = 1; i < 128; ++i) {
            const auto id = descriptors.FindParamIdByName(prefix + std::to_string(i + 1));
            if (!id || *id != *first + i)
                return false;
        }
        return true;
    };

    if (const auto id = descriptors.FindParamIdByName("PresetLoading"))
        markTransient(*id);
    if (!completeRun("KeyboardNote")) {
        log->Log("description", CLog::kError,
                 "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui "
                 "automatically");
        return false;
    }
    if (!completeRun("NoteColor")) {
        log->Log("description", CLog::kError,
                 "[XML] One parameter NoteColor is defined - all 128 NoteColor parameters (NoteColor1 to "
                 "NoteColor128) need to be defined in order");
        return false;
    }
    if (!mIsMainLoader)
        return true;
    for (const char* name : {"VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff"}) {
        const auto id = descriptors.FindParamIdByName(name);
        if (!id) {
            log->Log("description", CLog::kError, "[XML] Cannot find mandatory parameter ", name);
            return false;
        }
        markTransient(*id);
    }
    return true;
}

} // namespace Quorvel::WrapperLib
