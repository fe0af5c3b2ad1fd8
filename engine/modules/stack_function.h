#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Quorvel {

template <class Signature, std::size_t Capacity = 32>
class stack_function;

// A function object that keeps its callable inside itself: storing, copying and calling it never
// touch the heap, so audio-thread code can hold and call callbacks. A callable larger than
// Capacity bytes does not compile.
template <class R, class... Args, std::size_t Capacity>
class stack_function<R(Args...), Capacity>
{
public:
    stack_function() = default;

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, stack_function>>>
    stack_function(F&& f) // NOLINT: converting, like std::function
    {
        using Stored = std::decay_t<F>;
        static_assert(sizeof(Stored) <= Capacity, "callable too large for this stack_function");
        static_assert(alignof(Stored) <= alignof(std::max_align_t), "callable over-aligned");
        static_assert(std::is_invocable_r_v<R, Stored&, Args...>, "callable does not match the signature");
        ::new (static_cast<void*>(mStorage)) Stored(std::forward<F>(f));
        mOps = &kOpsFor<Stored>;
    }

    stack_function(const stack_function& other) { CopyFrom(other); }
    stack_function& operator=(const stack_function& other)
    {
        if (this != &other)
        {
            Clear();
            CopyFrom(other);
        }
        return *this;
    }
    ~stack_function() { Clear(); }

    explicit operator bool() const { return mOps != nullptr; }

    // Calling an empty function does nothing (and gives a value-initialised result).
    R operator()(Args... args) const
    {
        if (mOps == nullptr)
        {
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        return mOps->invoke(const_cast<unsigned char*>(mStorage), std::forward<Args>(args)...);
    }

private:
    struct Ops
    {
        R (*invoke)(void*, Args&&...);
        void (*copy)(void* destination, const void* source);
        void (*destroy)(void*);
    };

    template <class Stored>
    static constexpr Ops kOpsFor = {
        [](void* p, Args&&... args) -> R { return (*static_cast<Stored*>(p))(std::forward<Args>(args)...); },
        [](void* destination, const void* source) {
            ::new (destination) Stored(*static_cast<const Stored*>(source));
        },
        [](void* p) { static_cast<Stored*>(p)->~Stored(); },
    };

    void CopyFrom(const stack_function& other)
    {
        if (other.mOps != nullptr)
        {
            other.mOps->copy(mStorage, other.mStorage);
            mOps = other.mOps;
        }
    }
    void Clear()
    {
        if (mOps != nullptr)
        {
            mOps->destroy(mStorage);
            mOps = nullptr;
        }
    }

    alignas(std::max_align_t) unsigned char mStorage[Capacity] = {};
    const Ops* mOps = nullptr;
};

} // namespace Quorvel
