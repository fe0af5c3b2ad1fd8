#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace Quorvel::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "harlowe-basictools-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return mPath; }

    // Creates the file (and its folders) below this folder; returns its full path.
    std::string WriteFile(const std::string& relative, const std::string& content = "x") const
    {
        const std::filesystem::path path = std::filesystem::path(mPath) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }

    std::string MakeFolder(const std::string& relative) const
    {
        const std::filesystem::path path = std::filesystem::path(mPath) / relative;
        std::filesystem::create_directories(path);
        return path.string();
    }

private:
    std::string mPath;
};

// Sets (or, with nullopt, unsets) an environment variable for the scope's length.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value)
        : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (mOld)
            setenv(mName.c_str(), mOld->c_str(), 1);
        else
            unsetenv(mName.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string mName;
    std::optional<std::string> mOld;
};

} // namespace Quorvel::test
