#pragma once

namespace Quorvel
{

// The vector paths of the hot loops. The build targets any x86-64 (SSE2); wider paths are
// compiled per function (`__attribute__((target(...)))`) and taken only where the CPU runs them.
enum class SimdPath
{
    kSse2,
    kAvx2Fma,
    kAvx512, // AVX-512F, with AVX2 and FMA
};

// Whether this CPU, and the operating system's register saving, run `path`.
bool CpuRuns(SimdPath path);

// The path named by `forced` ("sse2", "avx2" or "avx512", any case) when the CPU runs it;
// otherwise, and for null or unknown names, the fastest path the CPU runs.
SimdPath ChooseSimdPath(const char* forced);

// The name ChooseSimdPath gets from the environment: "sse2" when HARLOWE_FORCE_SSE2 is "1",
// else the value of HARLOWE_SIMD (may be null).
const char* SimdPathRequest(const char* forceSse2, const char* named);

// The path of this process, chosen once from the CPU on first use from the environment:
// HARLOWE_FORCE_SSE2=1 (or HARLOWE_SIMD=sse2) forces the path of CPUs without AVX2, and
// HARLOWE_SIMD=avx2 keeps a CPU with AVX-512 on the AVX2 path. Owners call it while they set
// up, so the audio thread only reads what they stored.
SimdPath ActiveSimdPath();

const char* SimdPathName(SimdPath path);

// Of a set of kernels built once per path, the one of `path`.
template <typename T>
constexpr const T& ForSimdPath(SimdPath path, const T& sse2, const T& avx2Fma, const T& avx512)
{
    return path == SimdPath::kAvx512 ? avx512 : path == SimdPath::kAvx2Fma ? avx2Fma : sse2;
}

} // namespace Quorvel
