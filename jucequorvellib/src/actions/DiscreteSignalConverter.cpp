#include "jucequorvellib/src/actions/DiscreteSignalConverter.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/Utils/AColour.h"
#include "jucequorvellib/src/graphics/Gradient.h"

#include <array>

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;
using ActionLogic::ConverterType;

namespace {

constexpr const char* kSource = "jucequorvellib/src/actions/DiscreteParamConverter";

// "[discrete_signal_converter] " or "[discrete_param_converter] ".
std::string Tagged(const std::string& tag)
{
    return "[" + tag + "] ";
}

const rapidxml::xml_attribute<char>* Required(const XmlNode* child, const char* name)
{
    const auto* attribute = child->first_attribute(name);
    RequireAttribute(attribute, kSource, __LINE__, name);
    return attribute;
}

int IntOf(const XmlNode* child, const char* name, DeclarativeUI::BuildContext& context)
{
    return XMLUtils::GetRequiredIntAttribute(name, child, nullptr, context.mDoubleConstants);
}

double DoubleOf(const XmlNode* child, const char* name, DeclarativeUI::BuildContext& context)
{
    return XMLUtils::GetRequiredNumericAttribute(name, child, nullptr, context.mDoubleConstants);
}

std::string TextOf(const XmlNode* child, const char* name, DeclarativeUI::BuildContext& context)
{
    return context.SubstituteConstants(std::string(XMLUtils::ValueOf(Required(child, name))));
}

DiscreteSignalConverter::Entry ReadEntry(const XmlNode* child, ConverterType type, DeclarativeUI::BuildContext& context)
{
    DiscreteSignalConverter::Entry entry;
    switch (type) {
    case ConverterType::String:
        entry.stringValue = TextOf(child, "string", context);
        break;
    case ConverterType::Color:
        entry.colorValue = ArgbToHex(AColour::GetColourFromAttribute(Required(child, "color"), context));
        break;
    case ConverterType::Int:
        entry.intValue1 = IntOf(child, "int", context);
        break;
    case ConverterType::Double:
        entry.doubleValue1 = DoubleOf(child, "double", context);
        break;
    case ConverterType::StringInt:
        entry.stringValue = TextOf(child, "string", context);
        entry.intValue1 = IntOf(child, "int", context);
        break;
    case ConverterType::IntInt:
        entry.intValue1 = IntOf(child, "int1", context);
        entry.intValue2 = IntOf(child, "int2", context);
        break;
    case ConverterType::IntIntInt:
        entry.intValue1 = IntOf(child, "int1", context);
        entry.intValue2 = IntOf(child, "int2", context);
        entry.intValue3 = IntOf(child, "int3", context);
        break;
    case ConverterType::DoubleDouble:
        entry.doubleValue1 = DoubleOf(child, "double1", context);
        entry.doubleValue2 = DoubleOf(child, "double2", context);
        break;
    case ConverterType::Gradient:
        entry.colorValue = GradientStopsToString(Gradient::ParseColors(TextOf(child, "gradient", context), &context));
        break;
    }
    return entry;
}

} // namespace

// One owned signal per output name, made on first demand.
struct DiscreteSignalConverter::Outputs
{
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> text[3]; // string, color, gradient
    std::unique_ptr<boost::signals2::signal<void(int)>> intChanged;
    std::unique_ptr<boost::signals2::signal<void(double)>> doubleChanged;
    std::unique_ptr<boost::signals2::signal<void(const std::string&, int)>> stringIntChanged;
    std::unique_ptr<boost::signals2::signal<void(int, int)>> intIntChanged;
    std::unique_ptr<boost::signals2::signal<void(int, int, int)>> intIntIntChanged;
    std::unique_ptr<boost::signals2::signal<void(double, double)>> doubleDoubleChanged;

    static int TextSlot(ConverterType type) { return type == ConverterType::String ? 0 : type == ConverterType::Color ? 1 : 2; }

    template <class Sig>
    boost::signals2::signal<Sig>* Find(ConverterType type)
    {
        if constexpr (std::is_same_v<Sig, void(const std::string&)>)
            return text[TextSlot(type)].get();
        else if constexpr (std::is_same_v<Sig, void(int)>)
            return intChanged.get();
        else if constexpr (std::is_same_v<Sig, void(double)>)
            return doubleChanged.get();
        else if constexpr (std::is_same_v<Sig, void(const std::string&, int)>)
            return stringIntChanged.get();
        else if constexpr (std::is_same_v<Sig, void(int, int)>)
            return intIntChanged.get();
        else if constexpr (std::is_same_v<Sig, void(int, int, int)>)
            return intIntIntChanged.get();
        else
            return doubleDoubleChanged.get();
    }
};

DiscreteSignalConverter::DiscreteSignalConverter(const std::string& title, Type type, std::vector<Entry> entries)
    : ISmartComponentListener(title), mName(title), mType(type), mList(std::move(entries)), mOutputs(std::make_unique<Outputs>())
{
    RegisterSlot<void(int)>("Convert", e_void_int, [this](int index) { Convert(index); });
    RegisterSlot<void()>("ConvertVoid", e_void_void, [this] {
        for (std::size_t i = 0; i < mList.size(); ++i)
            Convert(static_cast<int>(i));
    });
    if (mType == ConverterType::String || mType == ConverterType::Color)
        RegisterSlot<void(const std::string&, int)>("ChangeChildValue", e_void_string_int,
                                                    [this](const std::string& value, int index) {
                                                        if (index < 0 || static_cast<std::size_t>(index) >= mList.size())
                                                            return;
                                                        auto& entry = mList[static_cast<std::size_t>(index)];
                                                        (mType == ConverterType::String ? entry.stringValue
                                                                                        : entry.colorValue) = value;
                                                    });
    else if (mType == ConverterType::Int)
        RegisterSlot<void(int, int)>("ChangeChildValue", e_void_int_int, [this](int value, int index) {
            if (index >= 0 && static_cast<std::size_t>(index) < mList.size())
                mList[static_cast<std::size_t>(index)].intValue1 = value;
        });
    RegisterSlot<void(int)>("SetDisabled", e_void_int, [this](int disabled) { mEnabled = disabled <= 0; });
}

DiscreteSignalConverter::~DiscreteSignalConverter() = default;

std::string DiscreteSignalConverter::GetSignalName(Type type, const std::string& tag)
{
    const auto name = ActionLogic::ConverterSignalName(type);
    if (name.empty())
        throw CException(Tagged(tag) + "Unknown type ", "GetSignalName", __LINE__);
    return std::string(name);
}

void DiscreteSignalConverter::GetTypeAndChildrenInfo(XmlNode* node, const std::string& title,
                                                     DeclarativeUI::BuildContext& context, const std::string& tag,
                                                     Type& type, std::vector<Entry>& entries)
{
    entries.clear();
    const std::string word(XMLUtils::ValueOf(Required(node, "type")));
    const auto parsed = ActionLogic::ParseConverterType(word);
    if (!parsed)
        throw CException(Tagged(tag) + "Unknown type " + word, "GetTypeAndChildrenInfo", __LINE__);
    type = *parsed;
    DeclarativeUI::UIBuilderUtils::PreprocessNode(node, context, "child", [&](XmlNode* child) {
        const auto* ignore = child->first_attribute("ignore");
        if (ignore != nullptr && ResolveBoolAttribute(XMLUtils::ValueOf(ignore), XMLUtils::NameOf(child), "ignore",
                                                      context.mDoubleConstants)) {
            for (const char* name : {"string", "int", "color"})
                if (child->first_attribute(name) != nullptr)
                    throw CException(Tagged(tag) + "ignored child can't have a value." + title, "operator()", __LINE__);
            Entry entry;
            entry.ignored = true;
            entries.push_back(entry);
            return;
        }
        entries.push_back(ReadEntry(child, type, context));
    }, 0);
}

std::unique_ptr<DiscreteSignalConverter> DiscreteSignalConverter::Create(const void* node, const std::string& title,
                                                                         DeclarativeUI::BuildContext& context)
{
    Type type{};
    std::vector<Entry> entries;
    GetTypeAndChildrenInfo(static_cast<XmlNode*>(const_cast<void*>(node)), title, context, "discrete_signal_converter",
                           type, entries);
    return std::make_unique<DiscreteSignalConverter>(title, type, std::move(entries));
}

bool DiscreteSignalConverter::RegisterSignalImpl(std::string_view name)
{
    Type type{};
    if (!ActionLogic::FindConverterSignal(name, type))
        return false;
    Outputs& o = *mOutputs;
    switch (type) {
    case ConverterType::String:
    case ConverterType::Color:
    case ConverterType::Gradient: {
        auto& signal = o.text[Outputs::TextSlot(type)];
        signal = std::make_unique<boost::signals2::signal<void(const std::string&)>>();
        RegisterSignal(name, e_void_string, signal.get());
        break;
    }
    case ConverterType::Int:
        o.intChanged = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal(name, e_void_int, o.intChanged.get());
        break;
    case ConverterType::Double:
        o.doubleChanged = std::make_unique<boost::signals2::signal<void(double)>>();
        RegisterSignal(name, e_void_double, o.doubleChanged.get());
        break;
    case ConverterType::StringInt:
        o.stringIntChanged = std::make_unique<boost::signals2::signal<void(const std::string&, int)>>();
        RegisterSignal(name, e_void_string_int, o.stringIntChanged.get());
        break;
    case ConverterType::IntInt:
        o.intIntChanged = std::make_unique<boost::signals2::signal<void(int, int)>>();
        RegisterSignal(name, e_void_int_int, o.intIntChanged.get());
        break;
    case ConverterType::IntIntInt:
        o.intIntIntChanged = std::make_unique<boost::signals2::signal<void(int, int, int)>>();
        RegisterSignal(name, e_void_int_int_int, o.intIntIntChanged.get());
        break;
    case ConverterType::DoubleDouble:
        o.doubleDoubleChanged = std::make_unique<boost::signals2::signal<void(double, double)>>();
        RegisterSignal(name, e_void_double_double, o.doubleDoubleChanged.get());
        break;
    }
    return true;
}

bool DiscreteSignalConverter::ConnectSource(Signals& source, const std::string& signalName)
{
    SignalInfo signal;
    if (!source.GetSignal(signalName, signal))
        return false;
    return SignalConnector(source, *this).CheckConnection(signalName, signal.type == e_void_void ? "ConvertVoid" : "Convert");
}

bool DiscreteSignalConverter::ConnectDestination(Slots& destination, const std::string& slotText)
{
    return SignalConnector(*this, destination).CheckConnection(GetSignalName(mType), slotText);
}

template <class Sig, class... Args>
void DiscreteSignalConverter::Emit(Type type, Args&&... args)
{
    if (auto* signal = mOutputs->Find<Sig>(type))
        (*signal)(std::forward<Args>(args)...);
}

void DiscreteSignalConverter::Convert(int index)
{
    switch (ActionLogic::DecideConvert(mType, mList, index, mEnabled)) {
    case ActionLogic::ConvertOutcome::Nothing:
        return;
    case ActionLogic::ConvertOutcome::IndexAsText:
        Emit<void(const std::string&)>(ConverterType::String, std::to_string(index));
        return;
    case ActionLogic::ConvertOutcome::Entry:
        EmitEntry(mList[static_cast<std::size_t>(index)]);
        return;
    }
}

void DiscreteSignalConverter::EmitEntry(const Entry& e)
{
    switch (mType) {
    case ConverterType::String:
        Emit<void(const std::string&)>(mType, e.stringValue);
        break;
    case ConverterType::Color:
    case ConverterType::Gradient:
        Emit<void(const std::string&)>(mType, e.colorValue);
        break;
    case ConverterType::Int:
        Emit<void(int)>(mType, e.intValue1);
        break;
    case ConverterType::Double:
        Emit<void(double)>(mType, e.doubleValue1);
        break;
    case ConverterType::StringInt:
        Emit<void(const std::string&, int)>(mType, e.stringValue, e.intValue1);
        break;
    case ConverterType::IntInt:
        Emit<void(int, int)>(mType, e.intValue1, e.intValue2);
        break;
    case ConverterType::IntIntInt:
        Emit<void(int, int, int)>(mType, e.intValue1, e.intValue2, e.intValue3);
        break;
    case ConverterType::DoubleDouble:
        Emit<void(double, double)>(mType, e.doubleValue1, e.doubleValue2);
        break;
    }
}

} // namespace Quorvel::JuceQuorvelLib
