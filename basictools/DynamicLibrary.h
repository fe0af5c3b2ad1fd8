#pragma once

#include <string>

namespace Quorvel {

// Owns one library opened at run time (the engine library, SQLite, libsndfile, ...) and
// looks its functions up by name. Functions obtained from it must not be called after the
// object is destroyed.
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();

    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    // Opens the library with lazy binding. Returns whether it is open; on failure the
    // loader's message is kept in GetLastError(). An object is loaded once: a handle already
    // held is not released (functions taken from it may still be in use).
    // Bundle mode rests on platform bundle services that Linux does not have: asking for it
    // fails with an explanatory error text.
    bool Load(const std::string& path, bool asBundle = false);

    // The function's address, or null with the loader's message in GetLastError().
    // callBundleEntry only matters in bundle mode.
    void* GetSymbol(const std::string& name, bool callBundleEntry = true);

    template <typename Function>
    Function GetFunction(const std::string& name, bool callBundleEntry = true)
    {
        return reinterpret_cast<Function>(GetSymbol(name, callBundleEntry));
    }

    bool IsLoaded() const { return mHandle != nullptr; }
    void* GetHandle() const { return mHandle; }
    bool IsBundle() const { return mIsBundle; }
    const std::string& GetLastError() const { return mLastError; }

    // Closes the library (nothing happens when none is open).
    void Close();

private:
    void* mHandle = nullptr;
    bool mIsBundle = false;
    std::string mLastError;
};

} // namespace Quorvel
