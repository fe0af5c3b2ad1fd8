// The XML form of MIDI configurations: the reader with its validation and the two writer forms.
#include "jucequorvellib/src/Midi/MidiConfigManager.h"

#include "basictools/CLog.h"
#include "basictools/xml/xml_tools.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

namespace Quorvel::JuceQuorvelLib {

namespace {

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

constexpr const char* kReaderName = "GetMidiConfigsFromXmlDocument";

template <class... Parts>
void ReaderError(int line, const Parts&... parts)
{
    CLog::Instance()->LogWithLocation("midi", CLog::kError, SourceFileName(__FILE__), line, kReaderName, parts...);
}

const XmlAttribute* Attribute(const XmlNode* node, std::string_view name)
{
    return node->first_attribute(name.data(), name.size());
}

std::string_view ValueOf(const XmlAttribute* attribute)
{
    return {attribute->value(), attribute->value_size()};
}

// The leading integer of a text (optional sign and digits; 0 without digits), saturated to the
// 32-bit range so that a long run of digits cannot wrap into a valid number.
std::int32_t LeadingInt(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<std::int32_t>(std::max(-value, static_cast<long long>(INT_MIN)));
    return static_cast<std::int32_t>(std::min(value, static_cast<long long>(INT_MAX)));
}

// The leading decimal number of a text (0 without one). Only plain decimal forms count, so
// "nan" or "inf" never reach the range arithmetic.
float LeadingDecimal(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size() && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    std::size_t i = begin;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
    }
    if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == '.'))
        return 0.0f;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+'))
            ++j;
        if (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            while (j < text.size() && text[j] >= '0' && text[j] <= '9')
                ++j;
            i = j;
        }
    }
    std::size_t start = begin;
    if (text[start] == '+')
        ++start;
    float value = 0.0f;
    const auto result = std::from_chars(text.data() + start, text.data() + i, value);
    if (result.ec != std::errc())
        return text[begin] == '-' ? -1.0f : 2.0f; // out of float range: beyond either end
    return value;
}

std::int32_t IntAttribute(const XmlNode* node, std::string_view name, std::int32_t absent)
{
    const XmlAttribute* attribute = Attribute(node, name);
    return attribute == nullptr ? absent : LeadingInt(ValueOf(attribute));
}

float DecimalAttribute(const XmlNode* node, std::string_view name, float absent)
{
    const XmlAttribute* attribute = Attribute(node, name);
    return attribute == nullptr ? absent : LeadingDecimal(ValueOf(attribute));
}

const std::map<std::string_view, int, std::less<>>& TakeoverModes()
{
    static const std::map<std::string_view, int, std::less<>> modes = {
        {"none", kTakeoverNone},           {"hook", kTakeoverHook}, {"scale", kTakeoverScale},
        {"legacy_relative", kTakeoverLegacyRelative}, {"knob", kTakeoverKnob}, {"global", kTakeoverGlobal},
    };
    return modes;
}

bool IsNamed(const XmlNode* node, std::string_view name)
{
    return node->type() == rapidxml::node_element && std::string_view(node->name(), node->name_size()) == name;
}

void ReserveTables(MidiAssignmentConfig& config, const XmlNode* configNode)
{
    std::size_t controllers = 0;
    std::size_t rpns = 0;
    std::size_t nrpns = 0;
    for (const XmlNode* child = configNode->first_node(); child != nullptr; child = child->next_sibling()) {
        if (!IsNamed(child, "assignment"))
            continue;
        if (Attribute(child, "controller") != nullptr)
            ++controllers;
        else if (Attribute(child, "rpn") != nullptr)
            ++rpns;
        else if (Attribute(child, "nrpn") != nullptr)
            ++nrpns;
    }
    config.mCCs.reserve(controllers);
    config.mRPNs.reserve(rpns);
    config.mNRPNs.reserve(nrpns);
    config.mParamIndex.reserve(controllers + rpns + nrpns);
}

void ReadAssignment(MidiAssignmentConfig& config, const XmlNode* node, const ParamNameResolver& resolver)
{
    const float min = DecimalAttribute(node, "min", 0.0f);
    const float max = DecimalAttribute(node, "max", 1.0f);
    const XmlAttribute* controllerAttribute = Attribute(node, "controller");
    const XmlAttribute* rpnAttribute = Attribute(node, "rpn");
    const XmlAttribute* nrpnAttribute = Attribute(node, "nrpn");
    const int controller = IntAttribute(node, "controller", -1);
    const bool isNRPN = nrpnAttribute != nullptr;
    const int rpn = isNRPN ? LeadingInt(ValueOf(nrpnAttribute)) : IntAttribute(node, "rpn", -1);
    const bool sendRpnByAction = IntAttribute(node, "sendrpnbyaction", 0) != 0;
    const int channel = IntAttribute(node, "channel", -1);
    const bool editable = IntAttribute(node, "editable", 0) != 0;
    const bool nonExclusive = IntAttribute(node, "non-exclusive-param-assignment", 0) != 0;

    const XmlAttribute* paramIdAttribute = Attribute(node, "paramid");
    const XmlAttribute* paramAttribute = Attribute(node, "param");
    int paramId = -1;
    if (paramIdAttribute != nullptr && paramAttribute != nullptr) {
        ReaderError(__LINE__, " Can't have both 'param' and 'paramid' attributes.");
        return;
    }
    if (paramIdAttribute != nullptr) {
        paramId = LeadingInt(ValueOf(paramIdAttribute));
    } else if (paramAttribute != nullptr) {
        const std::string name(ValueOf(paramAttribute));
        if (!resolver) {
            ReaderError(__LINE__, "Can't use a param name in that context. Please use paramid instead.");
            return;
        }
        const std::uint32_t id = resolver(name);
        if (id == 0xFFFFFFFFu) {
            ReaderError(__LINE__, "Can't load param name ", name);
            return;
        }
        paramId = static_cast<std::int32_t>(id);
    }

    const bool relative = IntAttribute(node, "isrelative", 0) == 1;
    int takeover = kTakeoverNone;
    if (const XmlAttribute* attribute = Attribute(node, "takeover")) {
        const auto it = TakeoverModes().find(ValueOf(attribute));
        if (it == TakeoverModes().end()) {
            ReaderError(__LINE__, " Unknown takeover mode : ", ValueOf(attribute));
            return;
        }
        takeover = it->second;
    }
    const bool ignore = IntAttribute(node, "ignore", 0) == 1;
    bool onlyIfChanged = false;
    if (const XmlAttribute* attribute = Attribute(node, "onlyifchanged"))
        onlyIfChanged = xml_tools::ParseBool(ValueOf(attribute), "assignment", "onlyifchanged");

    const bool hasController = controllerAttribute != nullptr;
    const bool hasRPN = rpnAttribute != nullptr || isNRPN;
    if (hasController && controller >= 0 && hasRPN && rpn >= 0) {
        ReaderError(__LINE__, " Error : We cannot have CC and RPN/NRPN assigned to the same param");
        return;
    }
    // Keys are channel x 130 + number and channel x 16384 + number: a number or channel out of
    // range would be filed under another controller's key.
    if (!hasController && !hasRPN) {
        ReaderError(__LINE__, " Error : assignment without controller, rpn or nrpn number");
        return;
    }
    if (!MidiAssignmentConfig::IsValidChannel(channel)) {
        ReaderError(__LINE__, " Error : out of range channel ", channel, ". Please use a channel from 0 to 15");
        return;
    }

    if (hasController && (controller >= 0 || !hasRPN)) {
        if (!MidiAssignmentConfig::IsValidController(controller)) {
            ReaderError(__LINE__, " Error : out of range CC ", controller, ". Please use a controller from 0 to 129");
            return;
        }
        if (controller == 0 || controller == 32)
            ReaderError(__LINE__, " Error : CC ", controller,
                        " is used internally for playlist/song selection. Please use another CC");
        else if (controller >= 120)
            ReaderError(__LINE__, " Error : CC >= 120 are used internally for VST3 Program Changes. Please use another CC.");
        MidiConfigManager::AssignCC(config, controller, channel, paramId, ignore, onlyIfChanged);
        MidiConfigManager::SetCCRange(config, controller, channel, min, max);
        MidiCCAssignment* cc = config.FindCC(controller, channel);
        cc->mIsRelative = relative ? 1 : 0;
        cc->mTakeover = takeover;
        cc->mEditable = editable;
        cc->mNonExclusive = nonExclusive;
        return;
    }

    if (!MidiAssignmentConfig::IsValidRPN(rpn)) {
        ReaderError(__LINE__, " Error : out of range ", isNRPN ? "NRPN " : "RPN ", rpn,
                    ". Please use a number from 0 to 16383");
        return;
    }
    const std::uint8_t kind = isNRPN ? kKindNRPN : kKindRPN;
    MidiConfigManager::UnassignRPN(config, rpn, channel, isNRPN);
    MidiConfigManager::RemoveParamOtherAssignments(config, paramId, {rpn, channel}, kind);
    config.mParamIndex.emplace(paramId, MidiParamAssignmentRef{paramId, rpn, channel, kind});
    MidiRPNAssignment& entry = config.RPNs(isNRPN)[MidiAssignmentConfig::RPNKey(rpn, channel)];
    entry.mParamId = paramId;
    entry.mSendRpnByAction = sendRpnByAction;
    entry.mMin = static_cast<std::uint16_t>(std::lround(std::clamp(min, 0.0f, 1.0f) * 16383.0f));
    entry.mMax = static_cast<std::uint16_t>(std::lround(std::clamp(max, 0.0f, 1.0f) * 16383.0f));
    entry.mEditable = editable;
    entry.mNonExclusive = nonExclusive;
}

std::string Fraction(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(value));
    return text;
}

void WriteAssignmentNode(rapidxml::xml_document<char>& document, XmlNode* parent, std::string_view kind, int number,
                         int paramId, bool relative, float min, bool writeMin, float max, bool writeMax, int channel,
                         bool fallbackForm)
{
    XmlNode* node = xml_tools::AppendChild(document, "assignment", parent);
    xml_tools::AppendAttribute(document, node, kind, std::to_string(number));
    xml_tools::AppendAttribute(document, node, "paramid", std::to_string(paramId));
    if (relative)
        xml_tools::AppendAttribute(document, node, "isrelative", "1");
    if (writeMin)
        xml_tools::AppendAttribute(document, node, "min", Fraction(min));
    if (writeMax)
        xml_tools::AppendAttribute(document, node, "max", Fraction(max));
    xml_tools::AppendAttribute(document, node, "channel", std::to_string(channel));
    if (fallbackForm)
        xml_tools::AppendAttribute(document, node, "editable", "1");
}

void WriteRPNTable(rapidxml::xml_document<char>& document, XmlNode* parent,
                   const MidiAssignmentConfig::RPNTable& table, std::string_view kind)
{
    constexpr float kStep = 1.0f / 16383.0f;
    for (const auto& [key, rpn] : table) {
        if (!rpn.mEditable)
            continue;
        WriteAssignmentNode(document, parent, kind, key % MidiAssignmentConfig::kNbRPNPerChannel, rpn.mParamId, false,
                            rpn.mMin * kStep, rpn.mMin != 0, rpn.mMax * kStep, rpn.mMax != 16383,
                            key / MidiAssignmentConfig::kNbRPNPerChannel, true);
    }
}

} // namespace

void MidiConfigManager::GetMidiConfigsFromXmlDocument(MidiConfigList& out, const XmlNode* first,
                                                      const ParamNameResolver& resolver)
{
    for (const XmlNode* node = first; node != nullptr; node = node->next_sibling()) {
        if (!IsNamed(node, "midiconfig"))
            continue;
        const XmlAttribute* name = Attribute(node, "name");
        if (name == nullptr)
            continue;
        MidiAssignmentConfig& config = out.emplace_back();
        config.SetName(ValueOf(name));
        config.mFactory = IntAttribute(node, "factory", 0) > 0;
        config.mReadOnly = IntAttribute(node, "readonly", 0) > 0;
        config.mModified = false;
        ReserveTables(config, node);
        for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
            if (IsNamed(child, "assignment"))
                ReadAssignment(config, child, resolver);
    }
}

void MidiConfigManager::WriteMidiConfigNode(rapidxml::xml_document<char>& document, XmlNode* parent,
                                            const MidiAssignmentConfig& config, bool fallbackForm)
{
    constexpr float kStep = 1.0f / 127.0f;
    XmlNode* node = xml_tools::AppendChild(document, "midiconfig", parent);
    xml_tools::AppendAttribute(document, node, "name", config.GetName());
    xml_tools::AppendAttribute(document, node, "factory", config.mFactory ? "1" : "0");
    for (int channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel) {
        for (int number = 0; number < MidiAssignmentConfig::kNbControllersPerChannel; ++number) {
            const MidiCCAssignment* cc = config.FindCC(number, channel);
            if (cc == nullptr || (fallbackForm ? !cc->mEditable : cc->mParamId == -1))
                continue;
            WriteAssignmentNode(document, node, "controller", number, cc->mParamId, cc->mIsRelative != 0,
                                cc->mMin * kStep, cc->mMin != 0, cc->mMax * kStep, cc->mMax != 127, channel,
                                fallbackForm);
        }
    }
    if (fallbackForm) {
        WriteRPNTable(document, node, config.mNRPNs, "nrpn");
        WriteRPNTable(document, node, config.mRPNs, "rpn");
    }
}

} // namespace Quorvel::JuceQuorvelLib
