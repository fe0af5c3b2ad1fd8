#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>

namespace Quorvel {

namespace SingletonDetail {
// Marks the types whose instance may be destroyed while the process runs: those are reached
// only through a reference handle, never through the bare instance pointer.
struct RefCountedTag
{
};
} // namespace SingletonDetail

// A process-wide object of type T, created on first use and destroyed at process exit.
// T derives from CSingleton<T>. The state lives in inline statics, which -fno-gnu-unique keeps
// private to each deliverable: the plug-in and the engine library each have their own instance.
template <class T>
class CSingleton
{
public:
    static T* Instance()
    {
        static_assert(!std::is_base_of_v<SingletonDetail::RefCountedTag, T>,
                      "a ref-counted singleton is reached through its Ref only");
        if (sState.created.load(std::memory_order_acquire))
            return sState.instance;
        return Create();
    }

    virtual ~CSingleton() = default;

protected:
    CSingleton() = default;

    // Creates the instance unless it exists; a constructor that throws leaves no instance, so
    // the next call tries again.
    static T* Create()
    {
        std::lock_guard<std::mutex> lock(sState.mutex);
        if (!sState.created.load(std::memory_order_relaxed)) {
            T* fresh = new T();
            delete std::exchange(sState.instance, fresh);
            sState.created.store(true, std::memory_order_release);
        }
        return sState.instance;
    }

    // Destroys the instance when it exists. Only safe when nobody can still use it.
    static void Destroy()
    {
        T* old = nullptr;
        {
            std::lock_guard<std::mutex> lock(sState.mutex);
            if (!sState.created.load(std::memory_order_relaxed))
                return;
            old = std::exchange(sState.instance, nullptr);
            sState.created.store(false, std::memory_order_release);
        }
        delete old;
    }

    static bool Exists() noexcept { return sState.created.load(std::memory_order_acquire); }

private:
    struct State
    {
        T* instance = nullptr;
        std::atomic<bool> created{false};
        std::mutex mutex;

        // At exit the flag is cleared before the instance goes, so a late user (another
        // static's destructor) gets a fresh object instead of a dangling one.
        ~State()
        {
            T* old = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                old = std::exchange(instance, nullptr);
                created.store(false, std::memory_order_release);
            }
            delete old;
        }
    };

    // Constant-initialised, so it exists before any dynamic initialiser may ask for the instance.
    inline static constinit State sState{};
};

// A singleton whose instance lives only while references are held: the first reference creates
// it and releasing the last destroys it. The instance is reached only through a Ref, so no
// caller can hold the bare pointer across the release that frees it.
template <class T>
class CRefCountedSingleton : public CSingleton<T>, private SingletonDetail::RefCountedTag
{
public:
    // Holds one reference while it lives; objects that need the instance embed one.
    class Ref
    {
    public:
        Ref() : mInstance(Acquire()) {}
        Ref(const Ref&) : mInstance(Acquire()) {}
        Ref& operator=(const Ref&) noexcept { return *this; } // both refer to the one instance
        virtual ~Ref() { Release(); }

        T* Get() const noexcept { return mInstance; }
        T* operator->() const noexcept { return mInstance; }
        T& operator*() const noexcept { return *mInstance; }

    private:
        T* mInstance;
    };

    // The number of references held now (for diagnostics and tests).
    static std::int64_t ReferenceCount()
    {
        std::lock_guard<std::mutex> lock(sCount.mutex);
        return sCount.count;
    }

protected:
    CRefCountedSingleton() = default;

private:
    static T* Acquire()
    {
        std::lock_guard<std::mutex> lock(sCount.mutex);
        T* instance = CSingleton<T>::Create(); // may throw: then no reference is taken
        ++sCount.count;
        return instance;
    }

    // T's destructor runs here, on the releasing thread, with the reference mutex held: it may
    // block (join a thread) but must not take a Ref of its own type.
    static void Release()
    {
        std::lock_guard<std::mutex> lock(sCount.mutex);
        if (--sCount.count == 0)
            CSingleton<T>::Destroy();
    }

    struct Count
    {
        std::mutex mutex;
        std::int64_t count = 0;
    };
    inline static constinit Count sCount{};
};

} // namespace Quorvel
