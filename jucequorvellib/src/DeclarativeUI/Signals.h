#pragma once

#include <boost/signals2/signal.hpp>

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Quorvel {

// The kind tags of the signatures that named signals and slots carry; a connection by name only
// joins a signal and a slot of the same kind.
namespace SignatureKind {
inline constexpr int kVoid = 0;
inline constexpr int kInt = 1;
inline constexpr int kString = 5;
inline constexpr int kDouble = 9;
} // namespace SignatureKind

namespace SignalsDetail {
// Writes the "registered for the second time" warning; out of line so the templates stay small.
void WarnDuplicate(std::string_view what, std::string_view name);
} // namespace SignalsDetail

// A component's named signals. An entry keeps a pointer to the component's own signal object,
// which outlives the registry. The first registration of a name stays in force.
class Signals
{
public:
    struct Entry
    {
        std::string name;
        int kind = 0;
        std::any holder; // boost::signals2::signal<Signature>*
    };

    template <typename Signature>
    void RegisterSignal(std::string_view name, int kind, boost::signals2::signal<Signature>* signal)
    {
        if (mEntries.contains(name)) {
            SignalsDetail::WarnDuplicate("[RegisterSignal] signal is registered for the second time : ", name);
            return;
        }
        mEntries.emplace(std::string(name), Entry{std::string(name), kind, std::any(signal)});
    }

    const Entry* Find(std::string_view name) const
    {
        const auto found = mEntries.find(name);
        return found == mEntries.end() ? nullptr : &found->second;
    }

    // The signal of that name and signature, or null.
    template <typename Signature>
    boost::signals2::signal<Signature>* GetSignal(std::string_view name) const
    {
        const Entry* entry = Find(name);
        if (entry == nullptr)
            return nullptr;
        auto* const* signal = std::any_cast<boost::signals2::signal<Signature>*>(&entry->holder);
        return signal == nullptr ? nullptr : *signal;
    }

    std::size_t Size() const { return mEntries.size(); }

private:
    std::map<std::string, Entry, std::less<>> mEntries;
};

// A component's named slots. An entry keeps its own copy of the callable.
class Slots
{
public:
    struct Entry
    {
        std::string name;
        int kind = 0;
        std::any holder; // std::function<Signature>
    };

    template <typename Signature>
    void RegisterSlot(std::string_view name, int kind, std::function<Signature> callable)
    {
        const auto [where, inserted] =
            mEntries.try_emplace(std::string(name), Entry{std::string(name), kind, std::any(std::move(callable))});
        (void)where;
        if (!inserted)
            SignalsDetail::WarnDuplicate("[RegisterSlot] slot is registered for the second time : ", name);
    }

    const Entry* Find(std::string_view name) const
    {
        const auto found = mEntries.find(name);
        return found == mEntries.end() ? nullptr : &found->second;
    }

    // The callable of that name and signature, or null.
    template <typename Signature>
    const std::function<Signature>* GetSlot(std::string_view name) const
    {
        const Entry* entry = Find(name);
        return entry == nullptr ? nullptr : std::any_cast<std::function<Signature>>(&entry->holder);
    }

    std::size_t Size() const { return mEntries.size(); }

private:
    std::map<std::string, Entry, std::less<>> mEntries;
};

} // namespace Quorvel
