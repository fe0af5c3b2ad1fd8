#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Without a sanitizer (which owns malloc itself) the C allocation functions are replaced too,
// forwarding to glibc's, so that allocations inside C libraries (FFTW, libsndfile, ...) count.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define HARLOWE_COUNT_C_ALLOCATIONS 1
#endif

namespace
{
// Per thread, so that allocations by other threads (the test runner's, a worker's) never count.
// Initial-exec TLS: reading it must never allocate, since malloc itself reads it.
__attribute__((tls_model("initial-exec"))) thread_local bool tArmed = false;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t tCount = 0;

#ifdef HARLOWE_COUNT_C_ALLOCATIONS
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void* __libc_memalign(std::size_t, std::size_t);
#define HARLOWE_RAW_MALLOC __libc_malloc
#define HARLOWE_RAW_MEMALIGN __libc_memalign
#else
#define HARLOWE_RAW_MALLOC std::malloc
#endif

void* Allocate(std::size_t size)
{
    if (tArmed)
        ++tCount;
    if (size == 0)
        size = 1;
    for (;;)
    {
        if (void* p = HARLOWE_RAW_MALLOC(size))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (tArmed)
        ++tCount;
    auto align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*))
        align = sizeof(void*);
    void* p = nullptr;
#ifdef HARLOWE_COUNT_C_ALLOCATIONS
    p = HARLOWE_RAW_MEMALIGN(align, size == 0 ? 1 : size);
#else
    if (posix_memalign(&p, align, size == 0 ? 1 : size) != 0)
        p = nullptr;
#endif
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

#ifdef HARLOWE_COUNT_C_ALLOCATIONS
extern "C"
{
    void* malloc(std::size_t size)
    {
        if (tArmed)
            ++tCount;
        return __libc_malloc(size);
    }
    void* calloc(std::size_t count, std::size_t size)
    {
        if (tArmed)
            ++tCount;
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, std::size_t size)
    {
        if (tArmed)
            ++tCount;
        return __libc_realloc(p, size);
    }
    void* memalign(std::size_t alignment, std::size_t size)
    {
        if (tArmed)
            ++tCount;
        return __libc_memalign(alignment, size);
    }
    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        if (tArmed)
            ++tCount;
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        if (tArmed)
            ++tCount;
        if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }
}
#endif

void* operator new(std::size_t size)
{
    return Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return Allocate(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return AllocateAligned(size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return AllocateAligned(size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace Quorvel::test
{
AllocationCounter::AllocationCounter() : mStart(tCount), mWasArmed(tArmed)
{
    tArmed = true;
}

AllocationCounter::~AllocationCounter()
{
    tArmed = mWasArmed;
}

std::size_t AllocationCounter::Count() const
{
    return tCount - mStart;
}

void AllocationCounter::Reset()
{
    mStart = tCount;
}

void AllocationCounter::Pause()
{
    tArmed = false;
}

void AllocationCounter::Resume()
{
    tArmed = true;
}

bool AllocationCounter::CountsCAllocations()
{
#ifdef HARLOWE_COUNT_C_ALLOCATIONS
    return true;
#else
    return false;
#endif
}
} // namespace Quorvel::test
