#pragma once

#include <string>

namespace Quorvel {

// Base of loaders whose description file is read once per process, whatever the number of
// plug-in instances asking for it: the first caller for a path runs ReadContent, concurrent and
// later callers wait for it and receive the stored status. The status of a path is shared by all
// loader objects, so a derived class keeps what it loads where every instance finds it.
class MultiThreadLoader
{
public:
    // Status 0 means "not loaded" (the next Load of the path tries again); Load stores 2 when
    // the load routine throws.
    static constexpr int kNotLoaded = 0;
    static constexpr int kFailed = 2;

    virtual ~MultiThreadLoader() = default;

    // Loads `path` unless a load of it has already stored a status, and returns that status.
    // Thread-safe; never throws out of the load routine. The routine runs with the path's lock
    // held, so it must not load the same path again.
    int Load(const std::string& path, const std::string& argument);

    // The stored status of a path (0 when never loaded); waits for a load of it in progress.
    static int GetStatus(const std::string& path);

protected:
    // Reads the file named by mFilePath; `argument` is handed through from Load.
    virtual int ReadContent(const std::string& argument) = 0;

    std::string mFilePath;
};

} // namespace Quorvel
