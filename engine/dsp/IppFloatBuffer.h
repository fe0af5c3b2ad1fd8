#pragma once

#include <cstdint>

namespace Quorvel::dsp
{
// Float samples or spectra in memory from the IPP allocator (aligned for vector access), as the
// frequency-domain code keeps them. A spectrum is interleaved (re, im) pairs in CCS layout.
class IppFloatBuffer
{
public:
    IppFloatBuffer() = default;
    // `length` zeroed floats. Throws std::bad_alloc.
    explicit IppFloatBuffer(std::uint64_t length);
    IppFloatBuffer(const IppFloatBuffer& other);
    IppFloatBuffer& operator=(const IppFloatBuffer& other);
    IppFloatBuffer(IppFloatBuffer&& other) noexcept;
    IppFloatBuffer& operator=(IppFloatBuffer&& other) noexcept;
    ~IppFloatBuffer();

    // Becomes a copy of `source` (data null and length 0 for an empty source). On failure
    // (std::bad_alloc) this buffer is left empty.
    void CopyFrom(const IppFloatBuffer& source);
    // Frees the data and leaves it null; the length stays as it was.
    void Release();

    float* Data() { return mData; }
    const float* Data() const { return mData; }
    std::uint64_t Length() const { return mLength; }

private:
    float* mData = nullptr;
    std::uint64_t mLength = 0;
};

// out[k] = a[k] * b[k] for every complex bin, two bins (four floats) at a time: 4 * floor(n / 4)
// floats, n being the shortest of the three buffers' lengths. Nothing happens when a buffer
// has no data or n is below 4. Allocates nothing.
void MultiplySpectra(const IppFloatBuffer& a, const IppFloatBuffer& b, IppFloatBuffer& out);
} // namespace Quorvel::dsp
