#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// What the editor's popups use of a sample manager: the samples it manages, the file types it
// takes, a new path for one sample, and the listeners it reports each sample's status to. The
// sample browser's managers implement it. Message thread only.
class ISamplesManager
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void SampleStatusChanged(std::int32_t sampleIndex, std::int32_t status, const std::string& path) = 0;
        // The manager is being destroyed: forget it (and never call it again).
        virtual void SamplesManagerDestroyed(ISamplesManager* manager) = 0;
        virtual void SamplesManagerReplaced(ISamplesManager* oldManager, ISamplesManager* newManager) = 0;
    };

    // The sample status codes (0 to 10); a status says whether the sample was found.
    enum Status : std::int32_t
    {
        kSuccess = 0,
        kInternalError = 1,
        kFileNotFound = 6,
        kInvalidFilename = 7,
        kEmptySample = 9,
        kPathTooLong = 10,
    };

    ISamplesManager() = default;
    ISamplesManager(const ISamplesManager&) = delete;
    ISamplesManager& operator=(const ISamplesManager&) = delete;
    // Tells every listener that the manager goes, then forgets them.
    virtual ~ISamplesManager();

    // A set: adding twice has no effect.
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    const std::set<IListener*>& GetListeners() const { return mListeners; }

    virtual std::vector<std::int32_t> GetSampleIndices() const = 0;
    // With their leading dot (".wav").
    virtual std::vector<std::string> GetAcceptedExtensions() const = 0;
    // Stores the sample's new path; with `apply` it is handed on for loading and the result is a
    // status (0 taken, 1 an index the manager does not manage, 9 an empty path, 10 a path longer
    // than 259 characters); without it, 0.
    virtual std::int32_t SetSamplePath(const std::string& path, std::int32_t sampleIndex, bool apply) = 0;

protected:
    // Reports one sample's status to every listener (a listener may leave while it is told).
    void NotifySampleStatus(std::int32_t sampleIndex, std::int32_t status, const std::string& path);

private:
    std::set<IListener*> mListeners;
};

} // namespace Quorvel::JuceQuorvelLib
