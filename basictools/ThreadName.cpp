#include "basictools/ThreadName.h"

#include <cstring>

#include <pthread.h>

namespace Quorvel {

namespace {
constexpr std::size_t kMaxThreadNameBytes = 15; // the kernel's limit, without the terminator
}

void SetCurrentThreadName(const char* name, std::size_t length)
{
    if (name == nullptr)
        length = 0;
    // A NUL inside the bytes would end the name there anyway.
    const void* nul = length > 0 ? std::memchr(name, '\0', length) : nullptr;
    if (nul != nullptr)
        length = static_cast<std::size_t>(static_cast<const char*>(nul) - name);
    if (length > kMaxThreadNameBytes) {
        length = kMaxThreadNameBytes;
        // Back off over continuation bytes so that no character is cut in half.
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
            --length;
    }
    char buffer[kMaxThreadNameBytes + 1] = {};
    if (length > 0)
        std::memcpy(buffer, name, length);
    ::pthread_setname_np(::pthread_self(), buffer);
}

} // namespace Quorvel
