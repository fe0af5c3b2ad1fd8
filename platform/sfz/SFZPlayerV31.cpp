#include "platform/sfz/SFZPlayerV31.h"

#include "platform/sfz/SfzInstrument.h"
#include "platform/sfz/SfzLog.h"
#include "platform/sfz/SfzSynth.h"

#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>

using namespace Quorvel::sfz;

namespace {

struct ThreadCallbackSlot
{
    std::mutex mutex;
    SFZPlayerV31::ThreadCallback callback = nullptr;
    void* user = nullptr;
};

ThreadCallbackSlot& CallbackSlot()
{
    static ThreadCallbackSlot slot;
    return slot;
}

} // namespace

void SFZPlayerV31::SetThreadCallback(ThreadCallback callback, void* user)
{
    auto& slot = CallbackSlot();
    std::lock_guard lock(slot.mutex);
    slot.callback = callback;
    slot.user = user;
}

SFZPlayerV31::SFZPlayerV31(int voices, int maxVoicesPerEvent)
    : mSynth(new SfzSynth(voices, maxVoicesPerEvent))
{
}

SFZPlayerV31::~SFZPlayerV31()
{
    delete mSynth;
}

SFZPlayerV31* SFZPlayerV31::Create(int voices, int /*maxBlockFrames*/, int maxVoicesPerEvent)
{
    if (voices <= 0)
        return nullptr;
    return new SFZPlayerV31(std::min(voices, 4096), maxVoicesPerEvent > 0 ? maxVoicesPerEvent : 32);
}

void SFZPlayerV31::Destroy(SFZPlayerV31* handle)
{
    delete handle;
}

void SFZPlayerV31::SetDSPSettings(SFZPlayerV31* handle, int /*blockFrames*/, int /*flags*/, double sampleRate)
{
    if (handle && std::isfinite(sampleRate) && sampleRate > 0.0)
        handle->mSynth->SetSampleRate(sampleRate);
}

bool SFZPlayerV31::Load(SFZPlayerV31* handle, const char* path)
{
    if (!handle || !path)
        return false;
    try
    {
        auto notify = [](int event) {
            auto& slot = CallbackSlot();
            ThreadCallback callback;
            void* user;
            {
                std::lock_guard lock(slot.mutex);
                callback = slot.callback;
                user = slot.user;
            }
            if (callback)
                callback(event, user);
        };
        auto instrument = SfzInstrument::Load(path, notify);
        for (const std::string& warning : instrument->Description().warnings)
            LogEngineMessage(kLogWarning, warning);
        for (const auto& [controller, value] : instrument->Description().initialControllers)
            handle->mSynth->SetController(controller, value);
        handle->mSynth->OfferInstrument(std::move(instrument));
        return true;
    }
    catch (const std::exception& e)
    {
        LogEngineMessage(kLogError, std::string("cannot load '") + path + "': " + e.what());
        return false;
    }
}

void SFZPlayerV31::SetParameter(SFZPlayerV31* handle, int /*channel*/, int id, double value)
{
    if (handle)
        handle->mSynth->SetController(id, static_cast<float>(value));
}

bool SFZPlayerV31::Process(SFZPlayerV31* handle, float* left, float* right, int frames, const std::uint32_t* words,
                           int wordCount)
{
    if (!handle || !left || !right || frames < 0 || frames % 4 != 0)
        return false;
    handle->mSynth->Process(left, right, frames, words, words ? std::max(wordCount, 0) : 0);
    return true;
}

int SFZPlayerV31::ActiveVoices(const SFZPlayerV31* handle)
{
    return handle ? handle->mSynth->ActiveVoices() : 0;
}
