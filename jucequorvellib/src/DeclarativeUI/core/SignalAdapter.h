#pragma once

// The argument adapter: included by the files that compile its instances and by code that
// converts single tokens; everyone else sees only the declarations in SignalConnector.h. It
// stays clear of the signal library, whose connection is compiled once per signature
// (Signals.cpp): the thirteen instance files then cost little to build.

#include "jucequorvellib/src/DeclarativeUI/core/SignalConnector.h"

#include <array>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quorvel {

// The out-of-line parts of the adapter, shared by every instance.
struct AdapterSupport
{
    static void LogArity(std::string_view token, std::size_t position, const SignalInfo& signal,
                         const SignalInfo& slot, std::size_t signalArity);
    static void LogType(std::string_view token, std::size_t position, const SignalInfo& signal, const SignalInfo& slot);
    static void LogBadValue(std::string_view token, std::size_t position, const SignalInfo& slot,
                            std::string_view typeName, const char* reason);
    static void LogQuotes(std::string_view token, std::size_t position, const SignalInfo& slot);
    static void LogCount(const SignalInfo& slot, std::size_t expected, std::size_t got);
    static void LogEmptySlot();
    // A constant token for a slot argument of that type; false after one error line.
    static bool ParseConstant(std::string_view token, int& value, std::size_t position, const SignalInfo& slot);
    static bool ParseConstant(std::string_view token, float& value, std::size_t position, const SignalInfo& slot);
    static bool ParseConstant(std::string_view token, double& value, std::size_t position, const SignalInfo& slot);
    static bool ParseConstant(std::string_view token, std::string& value, std::size_t position,
                              const SignalInfo& slot);
    // Tokenizes into `tokens` and checks the count; false after the message.
    static bool Split(std::string_view arguments, const SignalInfo& slot, std::size_t slotArity,
                      std::vector<std::string_view>& tokens);
};

// Whether the signal's k-th argument (1-based) has type T.
template <class T, class Values, std::size_t... I>
constexpr bool SignalArgumentIs(int k, std::index_sequence<I...>)
{
    return ((k == static_cast<int>(I) + 1 && std::is_same_v<std::tuple_element_t<I, Values>, T>) || ...);
}

// Converts one token for a slot argument of type T: "$1".."$3" name a signal argument (index k),
// anything else is a constant of T. False after one error line.
template <class T, class SignalSig>
bool ParseAdapterArgument(std::string_view token, T& value, int& signalArgumentIndex, std::size_t position,
                          const SignalInfo& signal, const SignalInfo& slot)
{
    using Traits = SignatureTraits<SignalSig>;
    signalArgumentIndex = 0;
    if (token.size() == 2 && token[0] == '$' && token[1] >= '1' && token[1] <= '3') {
        const int k = token[1] - '0';
        if (static_cast<std::size_t>(k) > Traits::kArity) {
            AdapterSupport::LogArity(token, position, signal, slot, Traits::kArity);
            return false;
        }
        if (!SignalArgumentIs<T, typename Traits::Values>(k, std::make_index_sequence<Traits::kArity>())) {
            AdapterSupport::LogType(token, position, signal, slot);
            return false;
        }
        signalArgumentIndex = k;
        return true;
    }
    return AdapterSupport::ParseConstant(token, value, position, slot);
}

// What an adapter calls its slot with: per slot argument a constant and where the value comes
// from (0: the constant, k: the signal's k-th argument).
template <class SlotSig>
struct AdapterArgs
{
    typename SignatureTraits<SlotSig>::Values constants{};
    std::array<int, SignatureTraits<SlotSig>::kArity> indices{};
};

template <class SignalSig, class SlotSig>
class SlotAdapter;

// A callable of the signal's signature calling the slot. An emission picks references (to the
// signal's arguments or the stored constants): it parses nothing and copies no text.
template <class... SignalArgs, class... SlotArgs>
class SlotAdapter<void(SignalArgs...), void(SlotArgs...)>
{
public:
    using SlotFunction = std::function<void(SlotArgs...)>;
    using Args = AdapterArgs<void(SlotArgs...)>;

    SlotAdapter(SlotFunction slot, Args args) : mSlot(std::move(slot)), mArgs(std::move(args)) {}

    void operator()(SignalArgs... arguments) const
    {
        const std::tuple<const std::remove_cvref_t<SignalArgs>&...> signalArgs(arguments...);
        Call(signalArgs, std::index_sequence_for<SlotArgs...>());
    }

private:
    using SignalValues = std::tuple<std::remove_cvref_t<SignalArgs>...>;

    template <class Tuple, std::size_t... I>
    void Call(const Tuple& signalArgs, std::index_sequence<I...>) const
    {
        mSlot(Pick<I>(signalArgs)...);
    }

    template <std::size_t I, class Tuple>
    const auto& Pick(const Tuple& signalArgs) const
    {
        using T = std::tuple_element_t<I, std::tuple<std::remove_cvref_t<SlotArgs>...>>;
        const T* chosen = &std::get<I>(mArgs.constants);
        if constexpr ((std::is_same_v<T, std::remove_cvref_t<SignalArgs>> || ...))
            PickSignal<T>(signalArgs, mArgs.indices[I], chosen, std::index_sequence_for<SignalArgs...>());
        return *chosen;
    }

    template <class T, class Tuple, std::size_t... K>
    static void PickSignal(const Tuple& signalArgs, int index, const T*& chosen, std::index_sequence<K...>)
    {
        (
            [&] {
                if constexpr (std::is_same_v<std::tuple_element_t<K, SignalValues>, T>)
                    if (index == static_cast<int>(K) + 1)
                        chosen = &std::get<K>(signalArgs);
            }(),
            ...);
    }

    SlotFunction mSlot;
    Args mArgs;
};

template <class SignalSig, class SlotSig, std::size_t... I>
bool ParseAdapterArgs(const std::vector<std::string_view>& tokens, AdapterArgs<SlotSig>& args,
                      const SignalInfo& signal, const SignalInfo& slot, std::index_sequence<I...>)
{
    // Stops at the first refused token: one message per failed connection.
    return (ParseAdapterArgument<std::tuple_element_t<I, typename SignatureTraits<SlotSig>::Values>, SignalSig>(
                tokens[I], std::get<I>(args.constants), args.indices[I], I + 1, signal, slot) &&
            ...);
}

template <class SignalSig, class SlotSig>
bool SignalConnector::ConnectWithAdapter(Signals& signals, Slots& slots, const SignalInfo& signal,
                                         const SignalInfo& slot, std::string_view arguments)
{
    constexpr std::size_t kSlotArity = SignatureTraits<SlotSig>::kArity;
    std::vector<std::string_view> tokens;
    if (!AdapterSupport::Split(arguments, slot, kSlotArity, tokens))
        return false;
    auto function = std::any_cast<std::function<SlotSig>>(slot.value); // another type throws to the caller
    if (!function) {
        // Refused now rather than throwing bad_function_call at every emission.
        AdapterSupport::LogEmptySlot();
        return false;
    }
    AdapterArgs<SlotSig> args;
    if (!ParseAdapterArgs<SignalSig, SlotSig>(tokens, args, signal, slot, std::make_index_sequence<kSlotArity>()))
        return false;
    return Connect<SignalSig>(signals, slots, signal, slot,
                              std::function<SignalSig>(SlotAdapter<SignalSig, SlotSig>(std::move(function),
                                                                                        std::move(args))));
}

} // namespace Quorvel

#define QUORVEL_INSTANTIATE_ADAPTER(SignalSig, SlotSig) QUORVEL_ADAPTER_INSTANCE(, SignalSig, SlotSig)
// Compiles the thirteen adapters of one signal signature.
#define QUORVEL_INSTANTIATE_ADAPTER_ROW(SignalSig) QUORVEL_FOR_EACH_SLOT_SIGNATURE(QUORVEL_INSTANTIATE_ADAPTER, SignalSig)
