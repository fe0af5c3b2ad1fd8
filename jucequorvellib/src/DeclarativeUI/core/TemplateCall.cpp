#include "jucequorvellib/src/DeclarativeUI/core/TemplateCall.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/Utils/AColour.h"

#include <algorithm>
#include <cmath>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using XMLUtils::NameOf;
using XMLUtils::ValueOf;

constexpr const char* kSource = "jucequorvellib/src/DeclarativeUI/ComponentTemplate";

// Plain macros are found anywhere in a text, so a String or Index argument is stored under
// "${NAME}": the body refers to it the same way in both modes.
std::string StringKey(const BuildContext& context, const std::string& name)
{
    return context.mReferenceSyntax ? name : "${" + name + "}";
}

} // namespace

TemplateCall::TemplateCall(const XmlNode* call, BuildContext& context)
{
    const XmlNode* style = UIBuilderUtils::GetStyleOf(context, call);
    for (const XmlNode* source : {style, call}) {
        if (source == nullptr)
            continue;
        for (const auto* attribute = source->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute()) {
            if (attribute->value_size() == 0)
                throw CException(std::string("template:") + ": attribute has no value", kSource, __LINE__);
            const std::string_view name = NameOf(attribute);
            if (name == "id" || name == "predefined-style")
                continue;
            mArguments.insert_or_assign(name, ValueOf(attribute));
        }
    }
}

bool TemplateCall::Claim(BuildContext& context, const std::string& attribute, const std::string& key, Kind kind)
{
    bool exists = false;
    Saved saved;
    saved.name = key;
    saved.kind = kind;
    switch (kind) {
    case Kind::Double: {
        const auto found = context.mDoubleConstants.find(key);
        exists = found != context.mDoubleConstants.end();
        if (exists)
            saved.number = found->second;
        break;
    }
    case Kind::String: {
        const auto found = context.mStringConstants.find(key);
        exists = found != context.mStringConstants.end();
        if (exists)
            saved.text = found->second;
        break;
    }
    case Kind::Colour: {
        const auto found = context.mColorConstants.find(key);
        exists = found != context.mColorConstants.end();
        if (exists)
            saved.colour = found->second;
        break;
    }
    }
    const bool definedHere = std::any_of(mDefined.begin(), mDefined.end(),
                                         [&](const Key& defined) { return defined.kind == kind && defined.name == key; });
    if (exists && !context.mInTemplate)
        throw CException(std::string("template:") + ": attribute " + attribute
                             + " is already defined in the map, probably declared twice in the definition node",
                         kSource, __LINE__);
    // A name declared twice by the template itself is overwritten, not saved: saving it would
    // bring this call's own value back after the call.
    if (exists && !definedHere)
        mSaved.push_back(std::move(saved));
    if (!definedHere)
        mDefined.push_back({key, kind});
    return exists;
}

void TemplateCall::Enter(BuildContext& context, const std::vector<TemplateAttribute>& attributes)
{
    for (const TemplateAttribute& attribute : attributes) {
        const auto argument = mArguments.find(attribute.name);
        const std::string text = argument != mArguments.end() ? std::string(argument->second) : attribute.defaultValue;
        if (argument == mArguments.end() && text.empty() && attribute.type != TemplateAttributeType::String)
            throw CException(std::string("template:") + ": attribute " + attribute.name
                                 + " must be defined or have a default value",
                             kSource, __LINE__);
        switch (attribute.type) {
        case TemplateAttributeType::Double: {
            const double value = XMLUtils::EvaluateWithConstants(context, text);
            Claim(context, attribute.name, attribute.name, Kind::Double);
            context.mDoubleConstants.insert_or_assign(attribute.name, value);
            break;
        }
        case TemplateAttributeType::String: {
            std::string value = context.ResolveLenient(text);
            const std::string key = StringKey(context, attribute.name);
            Claim(context, attribute.name, key, Kind::String);
            context.mStringConstants.insert_or_assign(key, std::move(value));
            break;
        }
        case TemplateAttributeType::Color: {
            const Argb colour = AColour::ParseColour(context, text);
            Claim(context, attribute.name, attribute.name, Kind::Colour);
            context.mColorConstants.insert_or_assign(attribute.name, colour);
            break;
        }
        case TemplateAttributeType::Index: {
            const double index = std::trunc(ArithmeticExpression(text).Evaluate(context.mDoubleConstants));
            if (!std::isfinite(index) || std::fabs(index) > 2147483647.0)
                throw CException(std::string("template:") + ": attribute " + attribute.name + " is not a usable index: "
                                     + text,
                                 kSource, __LINE__);
            const std::string key = StringKey(context, attribute.name);
            Claim(context, attribute.name, attribute.name, Kind::Double);
            Claim(context, attribute.name, key, Kind::String);
            context.mDoubleConstants.insert_or_assign(attribute.name, index);
            context.mStringConstants.insert_or_assign(key, std::to_string(static_cast<long long>(index)));
            break;
        }
        }
    }
}

void TemplateCall::Leave(BuildContext& context, const std::vector<TemplateAttribute>& attributes)
{
    for (const TemplateAttribute& attribute : attributes) {
        switch (attribute.type) {
        case TemplateAttributeType::Double:
            context.mDoubleConstants.erase(attribute.name);
            break;
        case TemplateAttributeType::Color:
            context.mColorConstants.erase(attribute.name);
            break;
        case TemplateAttributeType::Index:
            context.mDoubleConstants.erase(attribute.name);
            context.mStringConstants.erase(StringKey(context, attribute.name));
            break;
        case TemplateAttributeType::String:
            context.mStringConstants.erase(StringKey(context, attribute.name));
            break;
        }
    }
    for (Saved& saved : mSaved) {
        switch (saved.kind) {
        case Kind::Double:
            context.mDoubleConstants.insert_or_assign(saved.name, saved.number);
            break;
        case Kind::String:
            context.mStringConstants.emplace(saved.name, std::move(saved.text));
            break;
        case Kind::Colour:
            context.mColorConstants.emplace(saved.name, saved.colour);
            break;
        }
    }
    mSaved.clear();
    mDefined.clear();
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
