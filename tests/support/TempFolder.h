#pragma once

// A uniquely named folder under the system's temporary folder, removed with everything in it when
// the object goes (permissions are restored first, so tests may lock files or folders inside).

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace Quorvel::test {

class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix = "harlowe_test_")
    {
        std::random_device device;
        mPath = std::filesystem::temp_directory_path() / (prefix + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(mPath);
    }
    ~TempFolder()
    {
        std::error_code error;
        std::filesystem::permissions(mPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(mPath, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }

    // Writes `text` to a file below the folder, creating its sub-folders.
    std::filesystem::path WriteText(const std::string& relative, const std::string& text) const
    {
        const std::filesystem::path file = mPath / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::filesystem::path mPath;
};

} // namespace Quorvel::test
