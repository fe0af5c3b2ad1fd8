#include "basictools/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace Quorvel {

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : mHandle(std::exchange(other.mHandle, nullptr))
    , mIsBundle(other.mIsBundle)
    , mLastError(std::move(other.mLastError))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other) {
        Close();
        mHandle = std::exchange(other.mHandle, nullptr);
        mIsBundle = other.mIsBundle;
        mLastError = std::move(other.mLastError);
    }
    return *this;
}

bool DynamicLibrary::Load(const std::string& path, bool asBundle)
{
    mIsBundle = asBundle;
    if (asBundle) {
        mLastError = "bundle libraries are not supported on this platform: " + path;
        return false;
    }
    void* handle = dlopen(path.c_str(), RTLD_LAZY);
    if (!handle) {
        const char* error = dlerror();
        mLastError = error ? error : "unknown dlopen error";
        return false;
    }
    mHandle = handle;
    return true;
}

void* DynamicLibrary::GetSymbol(const std::string& name, bool /*callBundleEntry*/)
{
    // dlsym on a null handle would search the whole process (RTLD_DEFAULT) and hand back
    // someone else's function.
    if (!mHandle) {
        mLastError = "no library loaded, cannot look up " + name;
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(mHandle, name.c_str());
    if (!symbol) {
        const char* error = dlerror();
        mLastError = error ? error : name + ": symbol has a null address";
    }
    return symbol;
}

void DynamicLibrary::Close()
{
    if (mHandle) {
        dlclose(mHandle);
        mHandle = nullptr;
    }
}

} // namespace Quorvel
