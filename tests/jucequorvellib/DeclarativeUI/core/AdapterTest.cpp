#include "jucequorvellib/src/DeclarativeUI/core/SignalAdapter.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include "basictools/LogCapture.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using namespace Quorvel;

// The values a test signal carries: they differ by type and position, so a record shows which
// signal argument reached which slot argument.
template <class T>
T Canned(std::size_t position)
{
    if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(11 * position);
    else if constexpr (std::is_same_v<T, float>)
        return 0.5f * static_cast<float>(position);
    else if constexpr (std::is_same_v<T, double>)
        return 1.5 + static_cast<double>(position);
    else
        return "s" + std::to_string(position);
}

// One signal "sigK" and one recording slot "slotK" for every connectable kind K.
class Endpoints
{
public:
    Endpoints() { Build(std::make_index_sequence<kConnectableSignalTypes>()); }

    void Emit(std::size_t kind) { mEmitters[kind](); }

    Signals signals;
    Slots slots;
    std::vector<std::string> records;

private:
    template <std::size_t... Kind>
    void Build(std::index_sequence<Kind...>)
    {
        (Add<Kind>(static_cast<SignatureOfKind<Kind>*>(nullptr)), ...);
    }

    template <std::size_t Kind, class... Args>
    void Add(void (*)(Args...))
    {
        auto signal = std::make_shared<boost::signals2::signal<void(Args...)>>();
        mKeep.push_back(signal);
        const std::string suffix = std::to_string(Kind);
        signals.RegisterSignal("sig" + suffix, static_cast<SignalType>(Kind), signal.get());
        slots.RegisterSlot<void(Args...)>("slot" + suffix, static_cast<SignalType>(Kind), [this](Args... args) {
            std::ostringstream text;
            text << '-';
            ((text << args << '|'), ...);
            records.push_back(text.str());
        });
        mEmitters.push_back([signal] { EmitCanned(*signal, std::index_sequence_for<Args...>()); });
    }

    // The canned value of position I + 1 for every argument.
    template <class... Args, std::size_t... I>
    static void EmitCanned(boost::signals2::signal<void(Args...)>& signal, std::index_sequence<I...>)
    {
        const std::tuple<std::remove_cvref_t<Args>...> values{Canned<std::remove_cvref_t<Args>>(I + 1)...};
        std::apply([&](const auto&... value) { signal(value...); }, values);
    }

    std::vector<std::shared_ptr<void>> mKeep;
    std::vector<std::function<void()>> mEmitters;
};

struct AdapterCase
{
    const char* name;
    SignalType signal;
    SignalType slot;
    const char* arguments;
    const char* expected; // the slot's record after one emission, or the error line's text
};

std::ostream& operator<<(std::ostream& out, const AdapterCase& c) { return out << c.name; }

class AdapterTable : public testing::TestWithParam<AdapterCase>
{
protected:
    test::LogCapture mLog;
    Endpoints mEnds;
};

TEST_P(AdapterTable, ConnectsAndPassesOrRefusesWithOneMessage)
{
    const AdapterCase& c = GetParam();
    SignalConnector connector(mEnds.signals, mEnds.slots);
    const std::string spec = "slot" + std::to_string(c.slot) + "(" + c.arguments + ")";
    const bool connected = connector.CheckConnection("sig" + std::to_string(c.signal), spec);
    const std::string expected = c.expected;
    mEnds.Emit(c.signal);
    if (expected.starts_with("-")) {
        ASSERT_TRUE(connected);
        EXPECT_EQ(mEnds.records, std::vector<std::string>{expected});
        // Signal values do not leak into later emissions: the same record again.
        mEnds.Emit(c.signal);
        EXPECT_EQ(mEnds.records.size(), 2u);
        EXPECT_EQ(mEnds.records.back(), expected);
    } else {
        EXPECT_FALSE(connected);
        EXPECT_TRUE(mEnds.records.empty());
        EXPECT_EQ(mLog.Matching(expected).size(), 1u) << "expected: " << expected;
        // One failed connection logs one argument message, no more.
        EXPECT_EQ(mLog.Matching("slot" + std::to_string(c.slot)).size(), 1u);
    }
}

const AdapterCase kAdapterCases[] = {
    // Counts.
    {"IntIntoVoidEmpty", e_void_int, e_void_void, "", "-"},
    {"IntIntoVoidBlank", e_void_int, e_void_void, "   ", "-"},
    {"StringIntIntoVoid", e_void_string_int_int, e_void_void, "", "-"},
    {"VoidGivenOneToken", e_void_void, e_void_void, "5", "Bad number of arguments for slot slot0. Expected 0, got 1."},
    {"IntGivenNothing", e_void_int, e_void_int, "", "[ParseAdapterArgs] Bad number of arguments for slot slot1. Expected 1, got 0."},
    {"TwoGivenOne", e_void_int_int, e_void_int_int, "$1", "Bad number of arguments for slot slot2. Expected 2, got 1."},
    // References and constants.
    {"OneIntTwice", e_void_int, e_void_int_int, "$1, $1", "-11|11|"},
    {"Swapped", e_void_int_int, e_void_int_int, "$2,$1", "-22|11|"},
    {"TextAndInt", e_void_int, e_void_string_int, "'text', $1", "-text|11|"},
    {"ConstantOverridesSignal", e_void_int, e_void_int, "42", "-42|"},
    {"MixedThree", e_void_int_int, e_void_int_int_int, "$2, $1, 7", "-22|11|7|"},
    {"IntAndFloat", e_void_int_float, e_void_int_float, "$1, $2", "-11|1|"},
    {"FloatConstant", e_void_void, e_void_int_float, "3, 0.25", "-3|0.25|"},
    {"DoubleAndConstant", e_void_double, e_void_double_double, "$1, 0.25", "-2.5|0.25|"},
    {"DoubleIntPicksInt", e_void_double_int, e_void_int, "$2", "-22|"},
    {"SecondText", e_void_string_string, e_void_string, "$2", "-s2|"},
    {"TextReordered", e_void_string_int_int, e_void_string_int_int, "$1, $3, $2", "-s1|33|22|"},
    {"TextDoubleIntoDoubleInt", e_void_string_double, e_void_double_int, "$2, 4", "-3.5|4|"},
    {"SpacedList", e_void_void, e_void_string_int, "'a b' , 5  ", "-a b|5|"},
    {"QuotedReferenceIsText", e_void_string, e_void_string, "'$1'", "-$1|"},
    {"EmptyText", e_void_void, e_void_string, "''", "-|"},
    {"BackQuotesHoldQuote", e_void_void, e_void_string, "`it's`", "-it's|"},
    // Int conversions.
    {"IntPlus", e_void_void, e_void_int, "+7", "-7|"},
    {"IntTrailingText", e_void_void, e_void_int, "12abc", "-12|"},
    {"IntFromDecimal", e_void_void, e_void_int, "3.7", "-3|"},
    {"IntFromHex", e_void_void, e_void_int, "0x10", "-0|"},
    {"IntMax", e_void_void, e_void_int, "2147483647", "-2147483647|"},
    {"IntOverflow", e_void_void, e_void_int, "2147483648",
     "Bad value '2147483648' for argument 1 of slot slot1. Expected a int.\n(exception: "},
    {"IntDollarZero", e_void_int, e_void_int, "$0", "Bad value '$0' for argument 1 of slot slot1. Expected a int."},
    {"IntQuoted", e_void_void, e_void_int, "'5'", "Bad value ''5'' for argument 1 of slot slot1. Expected a int."},
    // Double conversions.
    {"DoubleExponent", e_void_void, e_void_double, "1e3", "-1000|"},
    {"DoubleHex", e_void_void, e_void_double, "0x10", "-16|"},
    {"DoubleTrailing", e_void_void, e_void_double, "1.5x", "-1.5|"},
    {"DoubleNoLeadingDigit", e_void_void, e_void_double, ".5", "-0.5|"},
    {"DoubleWord", e_void_void, e_void_double, "abc", "Bad value 'abc' for argument 1 of slot slot9. Expected a double."},
    // Texts.
    {"TextUnquoted", e_void_void, e_void_string, "word",
     "Bad value word for argument 1 of slot slot5: Strings need to be between single quotes ' or back quotes `."},
    {"TextOpenQuote", e_void_void, e_void_string, "'a`", "Bad argument list: slot5('a`): mismatched ' quote."},
    {"TextDollarFour", e_void_int, e_void_string, "$4", "Bad value $4 for argument 1 of slot slot5"},
    // References refused.
    {"IntIntoDouble", e_void_int, e_void_double, "$1",
     "Can't connect argument $1 of signal sig1 to argument 1 of slot slot9: not the same type"},
    {"BeyondOneArgument", e_void_int, e_void_int, "$2",
     "Can't connect argument $2 of signal sig1 to argument 1 of slot slot1: signal has 1 arguments."},
    {"NoSignalArguments", e_void_void, e_void_string, "$1",
     "Can't connect argument $1 of signal sig0 to argument 1 of slot slot5: signal has 0 arguments."},
    {"IntIntoFloat", e_void_int_int, e_void_int_float, "$1, $2", "to argument 2 of slot slot4: not the same type"},
    {"ThirdOfTwo", e_void_int_int, e_void_int_float, "$1, $3", "to argument 2 of slot slot4: signal has 2 arguments."},
    {"SecondTokenBad", e_void_int, e_void_int_int, "$1, x", "Bad value 'x' for argument 2 of slot slot2"},
    {"FirstOfTwoBad", e_void_int, e_void_int_int, "x, y", "Bad value 'x' for argument 1 of slot slot2"},
    // The tokenizer's refusal ends the attempt.
    {"MalformedList", e_void_int, e_void_int, "5 6", "Bad argument list: slot1(5 6): missing comma after 5"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AdapterTable, testing::ValuesIn(kAdapterCases),
                         [](const testing::TestParamInfo<AdapterCase>& info) { return std::string(info.param.name); });

struct TokenCase
{
    const char* name;
    const char* list;
    std::vector<std::string> tokens; // when it parses
    const char* error;               // when it does not
};

std::ostream& operator<<(std::ostream& out, const TokenCase& c) { return out << c.name; }

class TokenizerTable : public testing::TestWithParam<TokenCase>
{
protected:
    test::LogCapture mLog;
};

TEST_P(TokenizerTable, SplitsOrReportsTheReason)
{
    const TokenCase& c = GetParam();
    std::vector<std::string_view> tokens;
    const bool parsed = SignalConnector::TokenizeAdapterArgs(c.list, tokens, "Slot");
    if (c.error == nullptr) {
        ASSERT_TRUE(parsed);
        EXPECT_EQ(std::vector<std::string>(tokens.begin(), tokens.end()), c.tokens);
        EXPECT_EQ(mLog.Matching("Bad argument list").size(), 0u);
    } else {
        EXPECT_FALSE(parsed);
        EXPECT_EQ(mLog.Matching(c.error).size(), 1u) << c.error;
    }
}

const TokenCase kTokenCases[] = {
    {"QuotedWithBlanks", "5 , 'a b'   ", {"5", "'a b'"}, nullptr},
    {"Empty", "", {}, nullptr},
    {"Blanks", "   ", {}, nullptr},
    {"CommaInsideQuotes", " `a,b`,'c'", {"`a,b`", "'c'"}, nullptr},
    {"TrailingComma", "5,  ", {}, "Bad argument list: Slot(5,): missing argument after last comma"},
    {"LeadingComma", ",5", {}, "Bad argument list: Slot(,5): missing argument before comma."},
    {"DoubleComma", "1,,2", {}, "Bad argument list: Slot(1,,2): missing argument before comma."},
    {"UnclosedQuote", "'abc", {}, "Bad argument list: Slot('abc): mismatched ' quote."},
    {"MissingComma", "5 6", {}, "Bad argument list: Slot(5 6): missing comma after 5"},
};

INSTANTIATE_TEST_SUITE_P(Lists, TokenizerTable, testing::ValuesIn(kTokenCases),
                         [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

// Tokens the tokenizer never delivers still get the converter's own refusal.
TEST(AdapterArgument, MixedQuotesAndEmptyTokensAreRefused)
{
    test::LogCapture log;
    const SignalInfo signal{"sig", e_void_int, {}};
    const SignalInfo slot{"slot", e_void_string, {}};
    std::string text = "kept";
    int index = 9;
    EXPECT_FALSE((ParseAdapterArgument<std::string, Signature::Int>("'a`", text, index, 1, signal, slot)));
    EXPECT_FALSE((ParseAdapterArgument<std::string, Signature::Int>("", text, index, 1, signal, slot)));
    EXPECT_EQ(log.Matching("Strings need to be between").size(), 2u);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(index, 0);
    int number = 0;
    EXPECT_FALSE((ParseAdapterArgument<int, Signature::Int>("", number, index, 2, signal, slot)));
    EXPECT_EQ(log.Matching("Bad value '' for argument 2 of slot slot. Expected a int.").size(), 1u);
    EXPECT_TRUE((ParseAdapterArgument<int, Signature::IntInt>("$2", number, index, 1, signal, slot)));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(number, 0);
}

TEST(AdapterEmission, IntAndTextAdaptersAllocateNothing)
{
    Endpoints ends;
    SignalConnector connector(ends.signals, ends.slots);
    Slots quiet; // slots that record without allocating
    int lastInt = 0;
    std::size_t lastLength = 0;
    quiet.RegisterSlot<Signature::StringInt>("TextInt", e_void_string_int, [&](const std::string& text, int value) {
        lastLength = text.size();
        lastInt = value;
    });
    quiet.RegisterSlot<Signature::IntInt>("Ints", e_void_int_int, [&](int a, int b) { lastInt = a + b; });
    SignalConnector toQuiet(ends.signals, quiet);
    ASSERT_TRUE(toQuiet.CheckConnection("sig1", "TextInt('a text longer than a small string buffer', $1)"));
    ASSERT_TRUE(toQuiet.CheckConnection("sig5", "Ints(3, 4)"));
    ASSERT_TRUE(toQuiet.CheckConnection("sig7", "TextInt($1, $2)"));

    boost::signals2::signal<void(int)>& intSignal = *ends.signals.FindSignal<void(int)>("sig1");
    auto& textSignal = *ends.signals.FindSignal<Signature::String>("sig5");
    auto& textIntSignal = *ends.signals.FindSignal<Signature::StringInt>("sig7");
    const std::string text(100, 'x');
    test::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        intSignal(i);
        textSignal(text);
        textIntSignal(text, i);
    }
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(lastInt, 99);
    EXPECT_EQ(lastLength, 100u);
}

} // namespace
