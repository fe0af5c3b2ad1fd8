#include "tools/render/EngineLibrary.h"

#include "basictools/CException.h"

#include <cstdio>
#include <string>

namespace Quorvel::tools {

namespace {

// The factory's texts are fixed fields written by another library: read them bounded, whether
// or not they are terminated.
std::string FieldText(const char (&field)[Processor::kTextFieldSize])
{
    std::size_t length = 0;
    while (length < Processor::kTextFieldSize && field[length] != '\0')
        ++length;
    return std::string(field, length);
}

} // namespace

EngineLibrary::EngineLibrary(const std::string& path) : mPath(path)
{
    if (std::FILE* probe = std::fopen(path.c_str(), "rb"))
        std::fclose(probe);
    else
        QUORVEL_THROW("Library not found - Path = " + path);

    if (!mLibrary.Load(path))
        QUORVEL_THROW("Library not loaded - Path = " + path + " Error : " + mLibrary.GetLastError());

    auto getFactory = mLibrary.GetFunction<Processor::GetProcessorFactoryFunction>(Processor::kGetProcessorFactorySymbol);
    if (getFactory == nullptr)
        QUORVEL_THROW("Factory Create Error : " + mLibrary.GetLastError());

    mFactory = getFactory();
    if (mFactory == nullptr)
        QUORVEL_THROW("ERROR : Factory could not be created (" + path + ")");

    mInterfaceVersion = mFactory->GetInterfaceVersion();
    if (mInterfaceVersion < kMinimumInterfaceVersion)
    {
        const int version = mInterfaceVersion;
        delete mFactory;
        mFactory = nullptr;
        QUORVEL_THROW("engine interface version " + std::to_string(version) + " of " + path + " is too old (" +
                      std::to_string(kMinimumInterfaceVersion) + " or later needed)");
    }
}

EngineLibrary::~EngineLibrary()
{
    delete mFactory;
    mLibrary.Close();
}

std::string EngineLibrary::Description() const
{
    return FieldText(mFactory->mName) + " " + FieldText(mFactory->mVersion) + " (" + FieldText(mFactory->mVendor) + ")";
}

} // namespace Quorvel::tools
