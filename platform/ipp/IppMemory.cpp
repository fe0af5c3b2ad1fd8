#include "platform/ipp/Ipp.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Cache-line alignment: enough for every vector width the transforms may use.
constexpr std::size_t kAlignment = 64;

void* AlignedBlock(std::size_t bytes)
{
    void* p = nullptr;
    if (posix_memalign(&p, kAlignment, bytes) != 0)
        return nullptr;
    return p;
}
} // namespace

Ipp8u* ippsMalloc_8u(int len)
{
    return len > 0 ? static_cast<Ipp8u*>(AlignedBlock(static_cast<std::size_t>(len))) : nullptr;
}

Ipp32f* ippsMalloc_32f(int len)
{
    return len > 0 ? static_cast<Ipp32f*>(AlignedBlock(static_cast<std::size_t>(len) * sizeof(Ipp32f))) : nullptr;
}

Ipp32fc* ippsMalloc_32fc(int len)
{
    return len > 0 ? static_cast<Ipp32fc*>(AlignedBlock(static_cast<std::size_t>(len) * sizeof(Ipp32fc))) : nullptr;
}

void ippsFree(void* ptr)
{
    std::free(ptr);
}

IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len)
{
    if (pSrc == nullptr || pDst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    std::memmove(pDst, pSrc, static_cast<std::size_t>(len) * sizeof(Ipp32f));
    return ippStsNoErr;
}

IppStatus ippsZero_32f(Ipp32f* pDst, int len)
{
    if (pDst == nullptr)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    std::memset(pDst, 0, static_cast<std::size_t>(len) * sizeof(Ipp32f));
    return ippStsNoErr;
}
