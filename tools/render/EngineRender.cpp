#include "tools/render/EngineRender.h"

#include <algorithm>

namespace Quorvel::tools {

std::vector<std::vector<float>> RenderThroughEngine(EngineInstance& engine, const std::vector<TimedMidiEvent>& events,
                                                    const EngineRenderSettings& settings)
{
    const std::size_t block = engine.BlockSize();
    const std::size_t frames = (settings.frames + block - 1) / block * block;
    const std::size_t blocksPerHostBlock = std::max<std::size_t>(1, settings.hostBlock / block);
    const double rate = engine.SampleRate();
    std::vector<std::vector<float>> out(engine.OutputCount(), std::vector<float>(frames, 0.0f));

    std::vector<EngineInstance::MidiMessage> pending;
    pending.reserve(EngineInstance::kEventsPerBlock);
    std::size_t next = 0;
    std::size_t blockIndex = 0;
    const std::size_t progressEvery = std::max<std::size_t>(1, std::size_t(rate) / block); // about a second of audio
    for (std::size_t start = 0; start < frames; start += block, ++blockIndex)
    {
        // The events whose frame falls before this block's end (an event is late by at most
        // one internal block).
        while (next < events.size() && events[next].seconds * rate < double(start + block))
        {
            const TimedMidiEvent& e = events[next++];
            pending.push_back({e.status, e.data1, e.data2});
        }
        engine.SetTransport(settings.tempo, true, float(double(start) / rate * settings.tempo / 60.0));
        const std::size_t taken = engine.ProcessBlock(pending.data(), pending.size());
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(taken));
        for (unsigned c = 0; c < engine.OutputCount(); ++c)
            std::copy_n(engine.Output(c), block, out[c].begin() + std::ptrdiff_t(start));
        if ((blockIndex + 1) % blocksPerHostBlock == 0)
            engine.EndHostBlock();
        if (settings.progress && blockIndex % progressEvery == 0)
            settings.progress(double(start) / double(frames));
    }
    if (settings.progress)
        settings.progress(1.0);
    return out;
}

} // namespace Quorvel::tools
