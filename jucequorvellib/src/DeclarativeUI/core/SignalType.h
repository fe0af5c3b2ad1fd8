#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace Quorvel {

// The signatures that named signals and slots carry. The values and enumerator names are part of
// the system: messages print them, descriptions rely on them.
enum SignalType : std::int32_t
{
    e_void_void = 0,
    e_void_int = 1,
    e_void_int_int = 2,
    e_void_int_int_int = 3,
    e_void_int_float = 4,
    e_void_string = 5,
    e_void_string_string = 6,
    e_void_string_int = 7,
    e_void_string_int_int = 8,
    e_void_double = 9,
    e_void_double_double = 10,
    e_void_double_int = 11,
    e_void_string_double = 12,
    e_void_bytes = 13,
};

// The kinds a connector joins (all but e_void_bytes).
inline constexpr std::size_t kConnectableSignalTypes = 13;

// The enumerator's own name; "unknown" outside the enumeration.
std::string_view SignalTypeName(SignalType type);

// The function signatures of the kinds, in kind order. Texts travel by constant reference.
namespace Signature {
using Void = void();
using Int = void(int);
using IntInt = void(int, int);
using IntIntInt = void(int, int, int);
using IntFloat = void(int, float);
using String = void(const std::string&);
using StringString = void(const std::string&, const std::string&);
using StringInt = void(const std::string&, int);
using StringIntInt = void(const std::string&, int, int);
using Double = void(double);
using DoubleDouble = void(double, double);
using DoubleInt = void(double, int);
using StringDouble = void(const std::string&, double);
using Bytes = void(std::span<const std::uint8_t>);
} // namespace Signature

// Each X-macro names the thirteen connectable signatures once, in kind order; the two forms exist
// because a macro cannot expand itself, and the adapter instances need one inside the other.
#define QUORVEL_FOR_EACH_SIGNAL_SIGNATURE(X)                                                                   \
    X(::Quorvel::Signature::Void)                                                                              \
    X(::Quorvel::Signature::Int)                                                                               \
    X(::Quorvel::Signature::IntInt)                                                                            \
    X(::Quorvel::Signature::IntIntInt)                                                                         \
    X(::Quorvel::Signature::IntFloat)                                                                          \
    X(::Quorvel::Signature::String)                                                                            \
    X(::Quorvel::Signature::StringString)                                                                      \
    X(::Quorvel::Signature::StringInt)                                                                         \
    X(::Quorvel::Signature::StringIntInt)                                                                      \
    X(::Quorvel::Signature::Double)                                                                            \
    X(::Quorvel::Signature::DoubleDouble)                                                                      \
    X(::Quorvel::Signature::DoubleInt)                                                                         \
    X(::Quorvel::Signature::StringDouble)

#define QUORVEL_FOR_EACH_SLOT_SIGNATURE(X, SignalSig)                                                          \
    X(SignalSig, ::Quorvel::Signature::Void)                                                                   \
    X(SignalSig, ::Quorvel::Signature::Int)                                                                    \
    X(SignalSig, ::Quorvel::Signature::IntInt)                                                                 \
    X(SignalSig, ::Quorvel::Signature::IntIntInt)                                                              \
    X(SignalSig, ::Quorvel::Signature::IntFloat)                                                               \
    X(SignalSig, ::Quorvel::Signature::String)                                                                 \
    X(SignalSig, ::Quorvel::Signature::StringString)                                                           \
    X(SignalSig, ::Quorvel::Signature::StringInt)                                                              \
    X(SignalSig, ::Quorvel::Signature::StringIntInt)                                                           \
    X(SignalSig, ::Quorvel::Signature::Double)                                                                 \
    X(SignalSig, ::Quorvel::Signature::DoubleDouble)                                                           \
    X(SignalSig, ::Quorvel::Signature::DoubleInt)                                                              \
    X(SignalSig, ::Quorvel::Signature::StringDouble)

// A list of types, never instantiated (function types cannot be tuple members).
template <class... T>
struct TypeList
{
};

template <std::size_t I, class List>
struct TypeAt;

template <std::size_t I, class... T>
struct TypeAt<I, TypeList<T...>>
{
    using Type = std::tuple_element_t<I, std::tuple<T...>>; // tuple_element looks, it does not build
};

#define QUORVEL_SIGNATURE_LIST_ITEM(Sig) Sig,
// The connectable signatures as one type list, index = kind; the closing void only ends the list.
using ConnectableSignatures = TypeList<QUORVEL_FOR_EACH_SIGNAL_SIGNATURE(QUORVEL_SIGNATURE_LIST_ITEM) void>;
#undef QUORVEL_SIGNATURE_LIST_ITEM

template <std::size_t Kind>
using SignatureOfKind = typename TypeAt<Kind, ConnectableSignatures>::Type;

static_assert(std::is_same_v<SignatureOfKind<e_void_int_float>, Signature::IntFloat>);
static_assert(std::is_same_v<SignatureOfKind<e_void_string_double>, Signature::StringDouble>);
static_assert(std::is_void_v<SignatureOfKind<kConnectableSignalTypes>>);

template <class Sig, class List>
struct KindInList;

template <class Sig, class... T>
struct KindInList<Sig, TypeList<T...>>
{
    static constexpr SignalType Find()
    {
        constexpr bool same[] = {std::is_same_v<Sig, T>...};
        for (std::size_t i = 0; i < sizeof...(T); ++i)
            if (same[i])
                return static_cast<SignalType>(i);
        return e_void_bytes;
    }
};

// The kind of a connectable signature (the inverse of SignatureOfKind); e_void_bytes for any
// other signature.
template <class Sig>
inline constexpr SignalType kKindOfSignature = KindInList<Sig, ConnectableSignatures>::Find();

static_assert(kKindOfSignature<Signature::StringInt> == e_void_string_int);
static_assert(kKindOfSignature<Signature::DoubleInt> == e_void_double_int);
static_assert(kKindOfSignature<Signature::Bytes> == e_void_bytes);

// The argument types of a signature as values (texts as std::string).
template <class Sig>
struct SignatureTraits;

template <class... Args>
struct SignatureTraits<void(Args...)>
{
    using Values = std::tuple<std::remove_cvref_t<Args>...>;
    static constexpr std::size_t kArity = sizeof...(Args);
};

} // namespace Quorvel
