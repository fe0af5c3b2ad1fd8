#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace Quorvel::stlutils
{

// Dispatch interface of a callable stored inside a stack_function.
template <typename R, typename... Args>
class stack_function_base
{
public:
    virtual R invoke(Args... args) = 0;
    virtual void copy_into(void* destination) const = 0;
    virtual void move_into(void* destination) = 0;
    virtual void destroy() noexcept = 0;
    virtual void destroy_and_free() noexcept = 0;

protected:
    ~stack_function_base() = default;
};

template <typename F, typename R, typename... Args>
class stack_function_impl final : public stack_function_base<R, Args...>
{
public:
    template <typename G>
    explicit stack_function_impl(G&& callable) : mCallable(std::forward<G>(callable))
    {
    }
    R invoke(Args... args) override { return mCallable(std::forward<Args>(args)...); }
    void copy_into(void* destination) const override { new (destination) stack_function_impl(mCallable); }
    void move_into(void* destination) override { new (destination) stack_function_impl(std::move(mCallable)); }
    void destroy() noexcept override { this->~stack_function_impl(); }
    void destroy_and_free() noexcept override { delete this; }

private:
    F mCallable;
};

template <typename Signature, std::size_t Size = 48>
class stack_function;

// A function object with inline storage of Size bytes: it never allocates, so commands can be
// built, queued, moved and run on the audio thread. A callable that does not fit is refused at
// compile time.
template <typename R, typename... Args, std::size_t Size>
class stack_function<R(Args...), Size>
{
public:
    stack_function() noexcept = default;

    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, stack_function>>>
    stack_function(F&& callable) // NOLINT: implicit like std::function
    {
        using Impl = stack_function_impl<std::decay_t<F>, R, Args...>;
        static_assert(sizeof(Impl) <= Size, "callable does not fit the stack_function storage");
        static_assert(alignof(Impl) <= 16, "callable needs more than 16-byte alignment");
        new (mStorage) Impl(std::forward<F>(callable));
        mEmpty = false;
    }

    stack_function(const stack_function& other)
    {
        if (!other.mEmpty)
        {
            other.Base()->copy_into(mStorage);
            mEmpty = false;
        }
    }
    stack_function(stack_function&& other) noexcept
    {
        if (!other.mEmpty)
        {
            other.Base()->move_into(mStorage);
            mEmpty = false;
        }
    }
    stack_function& operator=(const stack_function& other)
    {
        if (this != &other)
        {
            reset();
            if (!other.mEmpty)
            {
                other.Base()->copy_into(mStorage);
                mEmpty = false;
            }
        }
        return *this;
    }
    stack_function& operator=(stack_function&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            if (!other.mEmpty)
            {
                other.Base()->move_into(mStorage);
                mEmpty = false;
            }
        }
        return *this;
    }
    ~stack_function() { reset(); }

    // Calling an empty function does nothing (and gives a value-initialised result).
    R operator()(Args... args) const
    {
        if (mEmpty)
        {
            if constexpr (!std::is_void_v<R>)
                return R{};
            else
                return;
        }
        return const_cast<stack_function*>(this)->Base()->invoke(std::forward<Args>(args)...);
    }
    explicit operator bool() const noexcept { return !mEmpty; }
    bool empty() const noexcept { return mEmpty; }

    void reset() noexcept
    {
        if (!mEmpty)
        {
            Base()->destroy();
            mEmpty = true;
        }
    }

private:
    using Base_t = stack_function_base<R, Args...>;
    Base_t* Base() { return std::launder(reinterpret_cast<Base_t*>(mStorage)); }
    const Base_t* Base() const { return std::launder(reinterpret_cast<const Base_t*>(mStorage)); }

    alignas(16) unsigned char mStorage[Size];
    bool mEmpty = true;
};

} // namespace Quorvel::stlutils
