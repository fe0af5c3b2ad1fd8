#include "jucequorvellib/src/actions/SignalDispatcher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"

#include <charconv>
#include <climits>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

struct SignalDispatcher::TargetSignal
{
    virtual ~TargetSignal() = default;
};

namespace {

template <class Sig>
struct TypedTargetSignal final : SignalDispatcher::TargetSignal
{
    boost::signals2::signal<Sig> signal;
};

// The mode is the slot text without its argument list.
std::string ModeName(const std::string& slotText)
{
    if (!slotText.empty() && slotText.back() == ')') {
        const auto open = slotText.find('(');
        if (open != std::string::npos)
            return slotText.substr(0, open);
    }
    return slotText;
}

// The items between commas: a comma at the very start is skipped, empty items elsewhere stay,
// and an empty text is one empty item.
std::vector<std::string> SplitArguments(std::string_view text)
{
    if (!text.empty() && text.front() == ',')
        text.remove_prefix(1);
    std::vector<std::string> items;
    while (true) {
        const auto comma = text.find(',');
        items.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return items;
        text.remove_prefix(comma + 1);
    }
}

// A lookup number: decimal digits only, within the int range.
bool ParseLookupNumber(const std::string& item, int& number)
{
    if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
    return error == std::errc() && end == item.data() + item.size();
}

bool IsOneOf(const std::string& mode, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (mode == name)
            return true;
    return false;
}

} // namespace

SignalDispatcher::SignalDispatcher(const std::string& name, const std::string& mode, unsigned int generatedSlots,
                                   const std::vector<std::string>& arguments)
    : ISmartComponentListener(name), mName(name), mMode(mode), mGeneratedSlots(generatedSlots), mArguments(arguments)
{
    RegisterSlot<void(int)>("Enable", e_void_int, [this](int value) { mEnabled = value > 0; });
}

SignalDispatcher::~SignalDispatcher() = default;

void SignalDispatcher::AddTarget(Slots* slots, const std::string& title, const std::string& slotSpec)
{
    Target target;
    target.slots = slots;
    target.title = title;
    target.slotSpec = slotSpec;
    mTargets.push_back(std::move(target));
}

template <class Sig>
void SignalDispatcher::ConnectTargets()
{
    int number = 1;
    bool failed = false;
    for (Target& target : mTargets) {
        if (target.slots == nullptr)
            continue;
        auto typed = std::make_unique<TypedTargetSignal<Sig>>();
        const std::string signalName = "__" + std::to_string(number++);
        RegisterSignal(signalName, kKindOfSignature<Sig>, &typed->signal);
        // The registry keeps a pointer to the signal: it lives with the record even when the
        // connection fails, and only a connected record sends.
        target.signal = std::move(typed);
        target.connected = SignalConnector(static_cast<Signals&>(*this), *target.slots)
                               .CheckConnection(signalName, target.slotSpec);
        if (!target.connected) {
            failed = true;
            CLog::Instance()->Log("gui", CLog::kError, "SignalDispatcher ", mName, ": Can't connect ", mMode,
                                  " to slot ", target.slotSpec, " of component ", target.title);
        }
    }
    if (failed)
        QUORVEL_THROW("SignalDispatcher " + mName + ": failed to connect to children slots.");
}

template <class Sig, class... Args>
void SignalDispatcher::Send(Target& target, Args&&... args)
{
    if (!target.connected || !mEnabled)
        return;
    static_cast<TypedTargetSignal<Sig>&>(*target.signal).signal(std::forward<Args>(args)...);
}

template <class Sig, class... Args>
void SignalDispatcher::SendToAll(Args&&... args)
{
    for (Target& target : mTargets)
        Send<Sig>(target, args...);
}

template <class Sig, class... Args>
void SignalDispatcher::SendToFirst(const std::string& slotName, Args&&... args)
{
    if (mTargets.empty()) {
        CLog::Instance()->Log("gui", CLog::kError, "The SignalDispatcher ", mName, " has no child to send ", slotName,
                              " to.");
        return;
    }
    Send<Sig>(mTargets.front(), std::forward<Args>(args)...);
}

void SignalDispatcher::RequireNoArguments() const
{
    if (!mArguments.empty())
        QUORVEL_THROW("SignalDispatcher " + mName + ": \"arguments\" are useless for slot " + mMode);
}

void SignalDispatcher::RequireAtMostOneTarget() const
{
    if (mTargets.size() > 1)
        QUORVEL_THROW("The SignalDispatcher " + mName + " cannot have more than one child for slot " + mMode);
}

void SignalDispatcher::RequireAtLeastOneTarget() const
{
    if (mTargets.empty())
        QUORVEL_THROW("The SignalDispatcher " + mName + " must have at least one child for slot " + mMode);
}

void SignalDispatcher::RequireExactlyOneTarget() const
{
    if (mTargets.size() != 1)
        QUORVEL_THROW("The SignalDispatcher " + mName + " must have exactly one child for slot " + mMode);
}

void SignalDispatcher::RequireGeneratedSlots() const
{
    if (mGeneratedSlots == 0)
        QUORVEL_THROW("SignalDispatcher " + mName + ": slot " + mMode + " requires a 'nb-generated-slots' attribute");
}

void SignalDispatcher::RequireNoGeneratedSlots() const
{
    if (mGeneratedSlots != 0)
        QUORVEL_THROW("SignalDispatcher " + mName + ": slot " + mMode + " doesn't use 'nb-generated-slots' attribute.");
}

void SignalDispatcher::RequireReindexArguments() const
{
    if (mArguments.empty())
        QUORVEL_THROW("SignalDispatcher " + mName + ": must have an \"arguments\" attribute for slot " + mMode);
    for (const std::string& item : mArguments) {
        int number = 0;
        if (item != "_" && !ParseLookupNumber(item, number))
            QUORVEL_THROW("SignalDispatcher " + mName + ": bad argument \"" + item + "\"  for " + mMode +
                          ". Expected integer or \"_\".");
    }
}

void SignalDispatcher::CheckAndRecordSlots()
{
    if (IsOneOf(mMode, {"TransfertVoidToChildren", "TransfertIntToChildren", "TransfertStringToChildren"}))
        RegisterTransfert();
    else if (IsOneOf(mMode, {"Void_AddIdx", "String_AddIdx", "Double_AddIdx"}))
        RegisterAddIdx();
    else if (IsOneOf(mMode, {"SignalAllVoid", "SignalAllInt", "SignalAllString", "SignalAllStringInt",
                             "SignalAllDoubleDouble", "SignalAllDouble"}))
        RegisterSignalAll();
    else if (IsOneOf(mMode, {"And", "AndVoid", "Or", "OrVoid"}))
        RegisterCombination();
    else if (IsOneOf(mMode, {"ReindexVoid", "ReindexInt1", "ReindexInt2", "ReindexString"}))
        RegisterReindex();
    else if (IsOneOf(mMode, {"DropInt", "DropIntInt", "DropString", "DropStringInt"}))
        RegisterDrop();
    else
        QUORVEL_THROW("The SignalDispatcher " + mName + " cannot handle slot " + mMode);
}

SignalDispatcher::Target* SignalDispatcher::TargetAt(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < mTargets.size())
        return &mTargets[static_cast<std::size_t>(index)];
    CLog::Instance()->Log("gui", CLog::kError, "The SignalDispatcher ", mName, " doesnt have children index ", index);
    return nullptr;
}

void SignalDispatcher::RegisterTransfert()
{
    RequireNoArguments();
    if (mMode == "TransfertVoidToChildren") {
        ConnectTargets<Signature::Void>();
        RegisterSlot<void(int)>(mMode, e_void_int, [this](int index) {
            if (Target* target = TargetAt(index))
                Send<Signature::Void>(*target);
        });
    } else if (mMode == "TransfertIntToChildren") {
        ConnectTargets<Signature::Int>();
        RegisterSlot<void(int, int)>(mMode, e_void_int_int, [this](int value, int index) {
            if (Target* target = TargetAt(index))
                Send<Signature::Int>(*target, value);
        });
    } else {
        ConnectTargets<Signature::String>();
        RegisterSlot<void(const std::string&, int)>(mMode, e_void_string_int, [this](const std::string& text, int index) {
            if (Target* target = TargetAt(index))
                Send<Signature::String>(*target, text);
        });
    }
}

void SignalDispatcher::RegisterAddIdx()
{
    RequireNoArguments();
    RequireAtMostOneTarget();
    if (mMode == "Void_AddIdx")
        ConnectTargets<Signature::Int>();
    else if (mMode == "String_AddIdx")
        ConnectTargets<Signature::StringInt>();
    else
        ConnectTargets<Signature::DoubleInt>();
    for (unsigned int i = 0; i < mGeneratedSlots; ++i) {
        const std::string name = mMode + "_" + std::to_string(i);
        const int index = static_cast<int>(i);
        if (mMode == "Void_AddIdx")
            RegisterSlot<void()>(name, e_void_void, [this, name, index] { SendToFirst<Signature::Int>(name, index); });
        else if (mMode == "String_AddIdx")
            RegisterSlot<void(const std::string&)>(name, e_void_string, [this, name, index](const std::string& text) {
                SendToFirst<Signature::StringInt>(name, text, index);
            });
        else
            RegisterSlot<void(double)>(name, e_void_double, [this, name, index](double value) {
                SendToFirst<Signature::DoubleInt>(name, value, index);
            });
    }
}

void SignalDispatcher::RegisterSignalAll()
{
    RequireNoArguments();
    if (mMode == "SignalAllVoid") {
        ConnectTargets<Signature::Void>();
        RegisterSlot<void()>(mMode, e_void_void, [this] { SendToAll<Signature::Void>(); });
        return;
    }
    std::function<void()> reemit;
    if (mMode == "SignalAllInt") {
        ConnectTargets<Signature::Int>();
        RegisterSlot<void(int)>(mMode, e_void_int, [this](int value) {
            mLastInt = value;
            mHasLastValue = true;
            SendToAll<Signature::Int>(value);
        });
        reemit = [this] { SendToAll<Signature::Int>(mLastInt); };
    } else if (mMode == "SignalAllString") {
        ConnectTargets<Signature::String>();
        RegisterSlot<void(const std::string&)>(mMode, e_void_string, [this](const std::string& text) {
            mLastText = text;
            mHasLastValue = true;
            SendToAll<Signature::String>(text);
        });
        reemit = [this] { SendToAll<Signature::String>(mLastText); };
    } else if (mMode == "SignalAllStringInt") {
        ConnectTargets<Signature::StringInt>();
        RegisterSlot<void(const std::string&, int)>(mMode, e_void_string_int, [this](const std::string& text, int value) {
            mLastPairText = text;
            mLastPairInt = value;
            mHasLastValue = true;
            SendToAll<Signature::StringInt>(text, value);
        });
        reemit = [this] { SendToAll<Signature::StringInt>(mLastPairText, mLastPairInt); };
    } else if (mMode == "SignalAllDoubleDouble") {
        ConnectTargets<Signature::DoubleDouble>();
        RegisterSlot<void(double, double)>(mMode, e_void_double_double, [this](double first, double second) {
            mLastDoublePair[0] = first;
            mLastDoublePair[1] = second;
            mHasLastValue = true;
            SendToAll<Signature::DoubleDouble>(first, second);
        });
        reemit = [this] { SendToAll<Signature::DoubleDouble>(mLastDoublePair[0], mLastDoublePair[1]); };
    } else {
        ConnectTargets<Signature::Double>();
        RegisterSlot<void(double)>(mMode, e_void_double, [this](double value) {
            mLastDouble = value;
            mHasLastValue = true;
            SendToAll<Signature::Double>(value);
        });
        reemit = [this] { SendToAll<Signature::Double>(mLastDouble); };
    }
    RegisterSlot<void()>("Reemit", e_void_void, [this, reemit] {
        if (mHasLastValue)
            reemit();
    });
}

void SignalDispatcher::RegisterCombination()
{
    RequireNoArguments();
    const bool voidResult = mMode == "AndVoid" || mMode == "OrVoid";
    if (voidResult)
        ConnectTargets<Signature::Void>();
    else
        ConnectTargets<Signature::Int>();
    RequireGeneratedSlots();
    RequireAtLeastOneTarget();
    const std::string prefix = mMode.rfind("And", 0) == 0 ? "And" : "Or";
    for (unsigned int i = 0; i < mGeneratedSlots; ++i) {
        RegisterSlot<void(int)>(prefix + "_" + std::to_string(i), e_void_int,
                                [this, i](int value) { CombineInput(i, value, false); });
        RegisterSlot<void(int)>(prefix + "Not_" + std::to_string(i), e_void_int,
                                [this, i](int value) { CombineInput(i, value, true); });
    }
    mInputStates.assign(mGeneratedSlots + 1, 0);
    mInputStates.back() = INT32_MIN; // no result sent yet
}

void SignalDispatcher::CombineInput(std::size_t input, int value, bool negated)
{
    mInputStates[input] = negated ? (value == 0 ? 1 : 0) : value;
    const bool isAnd = mMode.rfind("And", 0) == 0;
    const auto inputs = mInputStates.size() - 1;
    bool result = isAnd;
    for (std::size_t i = 0; i < inputs; ++i) {
        const bool on = mInputStates[i] > 0;
        result = isAnd ? (result && on) : (result || on);
    }
    const std::int32_t previous = mInputStates.back();
    const bool unchanged = (result && previous > 0) || (!result && previous == 0);
    if (unchanged && !mAlwaysEvaluate)
        return;
    mInputStates.back() = result ? 1 : 0;
    if (mMode == "And" || mMode == "Or")
        SendToAll<Signature::Int>(result ? 1 : 0);
    else if (result)
        SendToAll<Signature::Void>();
}

bool SignalDispatcher::LookUpIndex(int index, int& number)
{
    const bool inRange = index >= 0 && static_cast<std::size_t>(index) < mArguments.size();
    if (inRange && mArguments[static_cast<std::size_t>(index)] == "_")
        return false;
    if (!inRange || mTargets.empty()) {
        CLog::Instance()->Log("gui", CLog::kError, "Index ", index, " out of range for SignalDispatcher ", mName,
                              mMode == "ReindexInt1" ? " in Reindex_IdxFirst mode." : " in Reindex mode.");
        return false;
    }
    return ParseLookupNumber(mArguments[static_cast<std::size_t>(index)], number);
}

void SignalDispatcher::RegisterReindex()
{
    RequireAtMostOneTarget();
    RequireReindexArguments();
    if (mMode == "ReindexVoid") {
        ConnectTargets<Signature::Int>();
        RegisterSlot<void(int)>(mMode, e_void_int, [this](int index) {
            int number = 0;
            if (LookUpIndex(index, number))
                Send<Signature::Int>(mTargets.front(), number);
        });
    } else if (mMode == "ReindexInt1") {
        ConnectTargets<Signature::IntInt>();
        RegisterSlot<void(int, int)>(mMode, e_void_int_int, [this](int index, int value) {
            int number = 0;
            if (LookUpIndex(index, number))
                Send<Signature::IntInt>(mTargets.front(), number, value);
        });
    } else if (mMode == "ReindexInt2") {
        ConnectTargets<Signature::IntInt>();
        RegisterSlot<void(int, int)>(mMode, e_void_int_int, [this](int value, int index) {
            int number = 0;
            if (LookUpIndex(index, number))
                Send<Signature::IntInt>(mTargets.front(), value, number);
        });
    } else {
        ConnectTargets<Signature::StringInt>();
        RegisterSlot<void(const std::string&, int)>(mMode, e_void_string_int, [this](const std::string& text, int index) {
            int number = 0;
            if (LookUpIndex(index, number))
                Send<Signature::StringInt>(mTargets.front(), text, number);
        });
    }
}

void SignalDispatcher::RegisterDrop()
{
    RequireNoArguments();
    RequireExactlyOneTarget();
    ConnectTargets<Signature::Void>();
    RequireNoGeneratedSlots();
    if (mMode == "DropInt")
        RegisterSlot<void(int)>(mMode, e_void_int, [this](int) { SendToAll<Signature::Void>(); });
    else if (mMode == "DropIntInt")
        RegisterSlot<void(int, int)>(mMode, e_void_int_int, [this](int, int) { SendToAll<Signature::Void>(); });
    else if (mMode == "DropString")
        RegisterSlot<void(const std::string&)>(mMode, e_void_string,
                                               [this](const std::string&) { SendToAll<Signature::Void>(); });
    else
        RegisterSlot<void(const std::string&, int)>(mMode, e_void_string_int,
                                                    [this](const std::string&, int) { SendToAll<Signature::Void>(); });
}

std::unique_ptr<SignalDispatcher> SignalDispatcher::Create(const void* node, const std::string& title,
                                                           DeclarativeUI::BuildContext& context, IActionLookup& lookup)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto* slotAttribute = element->first_attribute("slot_transfered");
    RequireAttribute(slotAttribute, __FILE__, __LINE__, "slot_transfered");
    const std::string slotText = context.SubstituteConstants(std::string(XMLUtils::ValueOf(slotAttribute)));
    const std::string name = context.SubstituteConstants(title);

    const int generated = XMLUtils::GetIntAttribute("nb-generated-slots", element, nullptr, 0, context.mDoubleConstants);
    // Taken as unsigned, a negative count would ask for about four billion slots.
    if (generated < 0)
        QUORVEL_THROW("SignalDispatcher " + name + ": 'nb-generated-slots' can't be negative (" +
                      std::to_string(generated) + ").");
    std::vector<std::string> arguments;
    if (const auto* argumentsAttribute = element->first_attribute("arguments"))
        arguments = SplitArguments(XMLUtils::ValueOf(argumentsAttribute));

    auto dispatcher =
        std::make_unique<SignalDispatcher>(name, ModeName(slotText), static_cast<unsigned int>(generated), arguments);
    if (const auto* always = element->first_attribute("always-evaluate-and-signal"))
        dispatcher->SetAlwaysEvaluate(ResolveBoolAttribute(XMLUtils::ValueOf(always), XMLUtils::NameOf(element),
                                                           "always-evaluate-and-signal", context.mDoubleConstants));

    DeclarativeUI::UIBuilderUtils::PreprocessNode(element, context, "", [&](XmlNode* child) {
        if (XMLUtils::NameOf(child) != "target")
            throw CException("[SIGNAL DISPATCHER] Unknown node " + std::string(XMLUtils::NameOf(child)), "operator()",
                             __LINE__);
        if (child->first_attribute() == nullptr) {
            dispatcher->AddTarget(nullptr, {}, {});
            return;
        }
        const auto* titleAttribute = child->first_attribute("title");
        if (titleAttribute == nullptr)
            QUORVEL_THROW("SignalDispatcher : a child with no title can't have any attributes");
        const std::string targetTitle = context.SubstituteConstants(std::string(XMLUtils::ValueOf(titleAttribute)));
        Slots* slots = lookup.FindComponentSlots(targetTitle);
        if (slots == nullptr) {
            if (!lookup.FindActionSlots(targetTitle, slots))
                QUORVEL_THROW("The SignalDispatcher target component \"" + targetTitle + "\" has not been found.");
            if (slots == nullptr)
                QUORVEL_THROW("The SignalDispatcher target component \"" + targetTitle + "\" has no slots.");
        }
        const auto* slotSpecAttribute = child->first_attribute("slot");
        RequireAttribute(slotSpecAttribute, __FILE__, __LINE__, "slot");
        dispatcher->AddTarget(slots, targetTitle,
                              context.SubstituteConstants(std::string(XMLUtils::ValueOf(slotSpecAttribute))));
    }, 0);

    dispatcher->CheckAndRecordSlots();

    std::string signalName;
    std::string sourceName;
    if (Signals* source = XMLUtils::GetSignalConnector(context, element, signalName, sourceName))
        SignalConnector(*source, *dispatcher).CheckConnection(signalName, slotText);
    return dispatcher;
}

} // namespace Quorvel::JuceQuorvelLib
