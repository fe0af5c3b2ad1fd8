#include "tools/paramxml/EngineParameterReader.h"

#include "basictools/CException.h"
#include "basictools/DynamicLibrary.h"
#include "engine/processor/ProcessorInterface.h"

#include <filesystem>
#include <memory>
#include <set>

namespace Quorvel::tools {

namespace {

using namespace Quorvel::Processor;

// Keeps what the engine reports through its handler, so a failed read can say why.
class CollectingHandler final : public IProcessorHandler
{
public:
    void Log(const char* text, int32_t kind) override
    {
        if (kind == kLogError && text != nullptr)
            mErrors.emplace_back(text);
    }
    void DumpData(const void* data, uint64_t size) override
    {
        (void)data;
        (void)size;
    }
    std::vector<std::string> mErrors;
};

std::string FieldText(const char (&field)[kTextFieldSize])
{
    std::size_t length = 0;
    while (length < kTextFieldSize && field[length] != '\0')
        ++length;
    return std::string(field, length);
}

} // namespace

const EngineParameter* EngineDescription::Find(const std::string& name) const
{
    for (const auto& parameter : mParameters)
        if (parameter.mName == name)
            return &parameter;
    return nullptr;
}

EngineDescription ReadEngineParameters(const std::string& libraryPath)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(libraryPath, error))
        QUORVEL_THROW("engine library not found: " + libraryPath);

    DynamicLibrary library;
    // dlopen searches the library path for a bare name: a path without "/" must name this file.
    const std::string path = libraryPath.find('/') == std::string::npos ? "./" + libraryPath : libraryPath;
    if (!library.Load(path))
        QUORVEL_THROW("cannot open engine library " + libraryPath + ": " + library.GetLastError());
    auto getFactory = library.GetFunction<GetProcessorFactoryFunction>(kGetProcessorFactorySymbol);
    if (getFactory == nullptr)
        QUORVEL_THROW(std::string("engine library ") + libraryPath + " has no " + kGetProcessorFactorySymbol);

    std::unique_ptr<IProcessorFactory> factory(getFactory());
    if (!factory)
        QUORVEL_THROW("engine library " + libraryPath + " returned no processor factory");

    EngineDescription description;
    description.mInterfaceVersion = factory->GetInterfaceVersion();
    description.mFactoryName = FieldText(factory->mName);
    description.mVendor = FieldText(factory->mVendor);
    description.mVersion = FieldText(factory->mVersion);

    std::unique_ptr<IProcessor> processor(factory->CreateProcessor());
    if (!processor)
        QUORVEL_THROW("engine library " + libraryPath + " created no processor");

    CollectingHandler handler;
    processor->SetHost(&handler);
    uint32_t count = 0;
    if (description.mInterfaceVersion >= 2) {
        const int32_t reported = static_cast<IProcessor_V2*>(processor.get())->GetParameterCount();
        if (reported < 0)
            QUORVEL_THROW("engine reports a negative parameter count");
        count = static_cast<uint32_t>(reported);
    } else if (Info* info = processor->GetInfo()) {
        count = info->mParameterNumber;
    }

    // The engine's module threads must stop before the processor is deleted, on every path.
    struct TerminateOnExit
    {
        IProcessor* mProcessor;
        ~TerminateOnExit() { mProcessor->Terminate(); }
    } terminate{processor.get()};

    std::set<std::string> names;
    description.mParameters.reserve(count);
    for (uint32_t index = 0; index < count; ++index) {
        // The caller's defaults, which the engine overwrites only where they differ.
        ParameterInfo record{};
        int32_t id = -1;
        if (!processor->GetParameterInfo(index, &id, &record)) {
            std::string reason = handler.mErrors.empty() ? std::string() : ": " + handler.mErrors.back();
            QUORVEL_THROW("engine parameter " + std::to_string(index) + " cannot be read" + reason);
        }
        EngineParameter parameter;
        parameter.mId = id < 0 ? index : static_cast<uint32_t>(id);
        parameter.mName = FieldText(record.mName);
        parameter.mMinimum = record.mMinimum;
        parameter.mMaximum = record.mMaximum;
        parameter.mDiscreteValueCount = record.mDiscreteValueCount;
        parameter.mIsData = record.mValueKind == ParameterInfo::kDataValue;
        parameter.mDataSize = record.mDataSize;
        if (!parameter.mIsData) {
            float value = 0.0f;
            processor->GetParameter(parameter.mId, &value);
            parameter.mInitialValue = value;
        }
        if (parameter.mName.empty())
            QUORVEL_THROW("engine parameter " + std::to_string(index) + " has no name");
        // Descriptions bind parameters to the engine by name: two engine parameters of one name
        // could never both be reached.
        if (!names.insert(parameter.mName).second)
            QUORVEL_THROW("engine parameter name used twice: " + parameter.mName);
        description.mParameters.push_back(std::move(parameter));
    }

    return description;
}

} // namespace Quorvel::tools
