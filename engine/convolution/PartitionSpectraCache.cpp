#include "engine/convolution/PartitionSpectraCache.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace Quorvel::dsp
{
namespace
{
struct Key
{
    std::uint64_t blockSize = 0;
    std::uint64_t partitions = 0;
    std::uint64_t samples = 0; // samples of the response inside the segment
    std::uint64_t fnv = 0;
    std::uint64_t mix = 0;
    bool asSamples = false;

    bool operator<(const Key& other) const
    {
        return std::tie(blockSize, partitions, samples, fnv, mix, asSamples) <
               std::tie(other.blockSize, other.partitions, other.samples, other.fnv, other.mix, other.asSamples);
    }
};

std::uint64_t SplitMix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

Key MakeKey(std::uint64_t irLength, const float* ir, std::uint64_t blockSize, std::uint64_t partitions,
            std::uint64_t offset, bool asSamples)
{
    Key key;
    key.asSamples = asSamples;
    key.blockSize = blockSize;
    key.partitions = partitions;
    const std::uint64_t end = std::min(irLength, offset + partitions * blockSize);
    key.samples = ir != nullptr && end > offset ? end - offset : 0;
    std::uint64_t fnv = 0xCBF29CE484222325ull;
    std::uint64_t mix = 0x243F6A8885A308D3ull;
    for (std::uint64_t i = 0; i < key.samples; ++i)
    {
        std::uint32_t bits;
        std::memcpy(&bits, ir + offset + i, sizeof(bits));
        for (unsigned b = 0; b < 4; ++b)
        {
            fnv ^= (bits >> (8 * b)) & 0xFFu;
            fnv *= 0x100000001B3ull;
        }
        mix = SplitMix(mix ^ (bits + (i << 32)));
    }
    key.fnv = fnv;
    key.mix = mix;
    return key;
}

struct Store
{
    std::mutex mutex;
    std::map<Key, std::weak_ptr<const PartitionSpectra>> entries;
};

// An ordinary static, gone with the library: only look-ups use it, and a delay line that
// outlives it still frees its spectra through its own reference (the store holds weak ones).
Store& GetStore()
{
    static Store store;
    return store;
}
} // namespace

std::shared_ptr<const PartitionSpectra> PartitionSpectraCache::Get(std::uint64_t irLength, const float* ir,
                                                                   std::uint64_t blockSize, std::uint64_t partitions,
                                                                   std::uint64_t offset, bool asSamples,
                                                                   const std::function<PartitionSpectra()>& build)
{
    const Key key = MakeKey(irLength, ir, blockSize, partitions, offset, asSamples);
    Store& store = GetStore();
    {
        std::lock_guard<std::mutex> lock(store.mutex);
        for (auto it = store.entries.begin(); it != store.entries.end();)
            it = it->second.expired() ? store.entries.erase(it) : std::next(it);
        if (const auto found = store.entries.find(key); found != store.entries.end())
            if (auto spectra = found->second.lock())
                return spectra;
    }
    // Built outside the lock: another engine's build of other spectra need not wait for it.
    auto spectra = std::make_shared<const PartitionSpectra>(build());
    std::lock_guard<std::mutex> lock(store.mutex);
    auto& slot = store.entries[key];
    if (auto existing = slot.lock())
        return existing; // built twice at once: keep the first, drop this one
    slot = spectra;
    return spectra;
}

std::size_t PartitionSpectraCache::LiveEntries()
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> lock(store.mutex);
    return static_cast<std::size_t>(
        std::count_if(store.entries.begin(), store.entries.end(), [](const auto& e) { return !e.second.expired(); }));
}

} // namespace Quorvel::dsp
