#pragma once

#include "engine/dsp/AlignedFloatVector.h"
#include "engine/dsp/UnitModule.h"

#include <boost/container/static_vector.hpp>

#include <array>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class SFZPlayerV31;

namespace Quorvel::engine {

// Plays one sfz instrument through two engine instances ("layers"): the light layer loads the
// instrument's lighter variant ("<stem> Light.sfz" beside the file) first and plays while the
// full layer is still loading; once the full layer is loaded it takes every new note and the
// light layer only finishes the notes it holds. Loading runs on the player's own thread
// ("SFZ WT"); the audio thread only looks at each layer's atomic load state and never waits.
//
// Outputs: two (left, right), no inputs. Audio-thread operations (UpdateParameters, Process,
// Reset, SetEngineParameter, PushEvent) allocate nothing and take no lock.
class SimpleSFZPlayer : public dsp::UnitModule
{
public:
    enum Layer : int
    {
        kFullLayer = 0,
        kLightLayer = 1,
    };

    // Load state of a layer.
    enum LoadState : int32_t
    {
        kEmpty = 0,     // nothing loaded, the last load failed, or no light variant exists
        kRequested = 1, // a load of the load path is wanted
        kLoading = 2,   // the loader thread is loading this layer
        kLoaded = 3,    // the engine holds an instrument
    };

    static constexpr unsigned kParameterCount = 34;
    static constexpr unsigned NumParams = kParameterCount;
    static constexpr std::size_t kQueueCapacity = 512;
    static constexpr uint32_t kAllSoundOffWord = 0x000078B0u;
    static constexpr uint32_t kAllNotesOffWord = 0x00007BB0u;
    // Engine ids below this are controls the player remembers and replays.
    static constexpr int kEngineIdCount = 512;

    // `creationValue` is the engine's polyphony (the processor passes 128). Throws
    // std::system_error ("thread constructor failed") when the loader thread can't start.
    SimpleSFZPlayer(std::string name, int creationValue);
    ~SimpleSFZPlayer() override;

    void Terminate() override;
    void SetSampleRate(unsigned maxBlockFrames, float sampleRate) override;
    void Reset(bool hard) override;
    bool UpdateParameters(const dsp::ModuleProcessContext& context) override;
    bool Process(const dsp::ModuleProcessContext& context) override;

    // Stores the path (backslashes become slashes) and, when it differs from the last one,
    // submits its load. False (and an error line) for a path of PATH_MAX bytes or more.
    bool SetInstrumentPath(const char* path, std::size_t length);
    bool SetInstrumentPath(const std::string& path) { return SetInstrumentPath(path.data(), path.size()); }
    std::string GetInstrumentPath() const;

    // Hands a waiting path to the loader thread. While a full-layer load runs the request stays
    // waiting and a later call (every UpdateParameters makes one) submits it.
    void SubmitPendingLoad();

    // True while the light layer is not loaded and the full layer is requested or loading.
    bool IsLoading() const;
    LoadState GetLoadState(Layer layer) const
    {
        return static_cast<LoadState>(mLayers[layer].mState.load(std::memory_order_acquire));
    }

    // Sets an engine control on every loaded layer and remembers it for layers loaded later.
    void SetEngineParameter(int id, float value);

    // Queues a packed MIDI word (status in bits 0-7, data 1 in 8-15, data 2 in 16-23) for the
    // layer's next block; false when the layer's queue is full. Controller and pitch-bend
    // values are remembered for layers loaded later.
    bool PushEvent(Layer layer, uint32_t word);

    // The engine id and value that UpdateParameters sends for parameter `index` (-1: none).
    int GetEngineId(unsigned index) const;
    float ComputeValueSent(unsigned index);

    // Events the player had to drop because a layer's queue was full (never expected).
    uint32_t GetDroppedEventCount() const { return mDroppedEvents.load(std::memory_order_relaxed); }

    // The loader thread's work (public for the thread entry only).
    void LoaderThreadMain();
    void LoadLayer(Layer layer, bool light);

protected:
    // The engine's Load for one layer, on the loader thread. Tests slow it down; a derived
    // class that overrides it stops the loader (Terminate) in its own destructor.
    virtual bool LoadInstrument(Layer layer, const char* path);

private:
    using Queue = boost::container::static_vector<uint32_t, kQueueCapacity>;

    struct LayerRecord
    {
        SFZPlayerV31* mEngine = nullptr;
        std::atomic<int32_t> mState{kEmpty};
        // Successful loads so far; the audio thread primes a layer (every parameter and every
        // remembered control) once per load before it renders or receives changes.
        std::atomic<uint32_t> mLoadCount{0};
        uint32_t mPrimedCount = 0; // audio thread only
        Queue mQueue;
    };

    static void OnEngineThreadStarted(int event, void* user);

    void InitialiseParameters();
    void SubmitLocked(bool onAudioThread);
    void SilenceQueues();
    // Whether the audio thread may use the layer now: loaded and primed for its current load.
    bool IsReady(Layer layer) const;
    void PrimeLayer(Layer layer);
    void SendToLayer(Layer layer, int id, float value);
    void RememberControl(uint32_t word);
    void AppendEvent(Layer layer, uint32_t word);
    void ApplyDspSettings(SFZPlayerV31* engine);
    void WaitForAudioOutsideEngine() const;
    // The layer is requested or being loaded.
    bool IsBusy(Layer which) const;
    // Offline blocks only: returns once no layer is requested or loading (or the loader stops).
    void WaitForLoadsInProgress() const;

    dsp::AlignedFloatVector mScratch;
    float* mFullLeft = nullptr;
    float* mFullRight = nullptr;
    float* mLightLeft = nullptr;
    float* mLightRight = nullptr;
    unsigned mScratchFrames = 0;

    LayerRecord mLayers[2];

    // Load path hand-over. The mutex is held only for copies of these few bytes; the audio
    // thread only ever try-locks it and retries on its next block.
    mutable std::mutex mPathMutex;
    char mLoadPath[PATH_MAX] = {};
    char mPendingPath[PATH_MAX] = {};
    std::size_t mPendingLength = SIZE_MAX; // no path given yet: any path differs
    std::string mCurrentPath;
    bool mPendingRequest = false;
    // A submit from another thread asks the audio thread to silence the queues.
    std::atomic<bool> mSilenceRequested{false};

    // Set while the audio thread is inside a stretch of engine calls; a load waits for it to
    // clear after taking its layer, so it never overlaps a render of that layer.
    std::atomic<bool> mAudioInEngine{false};

    // The engine settings, read by the loader after every load; the mutex only orders the
    // SetDSPSettings calls of SetSampleRate and of the loader (never the audio thread).
    std::mutex mSettingsMutex;
    std::atomic<int> mDspBlockFrames{4096};
    std::atomic<double> mDspSampleRate{44100.0};

    // Controls remembered for replay on a freshly loaded layer (audio thread only).
    std::array<uint32_t, 120> mControlWords{}; // 0: controller never sent
    uint32_t mPitchBendWord = 0;
    std::array<float, kEngineIdCount> mEngineValues{};
    std::array<uint16_t, kEngineIdCount> mEngineIdsSet{};
    std::array<bool, kEngineIdCount> mEngineIdKnown{};
    unsigned mEngineIdsSetCount = 0;

    std::atomic<uint32_t> mDroppedEvents{0};
    std::atomic<bool> mStop{false};
    std::thread mLoader;
};

} // namespace Quorvel::engine
