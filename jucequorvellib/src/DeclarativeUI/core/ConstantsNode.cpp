#include "jucequorvellib/src/DeclarativeUI/core/ConstantsNode.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "basictools/xml/RequireAttribute.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuilderTexts.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/DeclarativeUI/core/UIBuilderUtils.h"
#include "jucequorvellib/src/Utils/AColour.h"

#include <algorithm>
#include <memory>

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {

using XMLUtils::NameOf;
using XMLUtils::ValueOf;

constexpr const char* kSource = "jucequorvellib/src/DeclarativeUI/UIBuilder";
constexpr std::string_view kBlockIndex = "BLOCK_IDX";

using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

std::string RequiredValue(const XmlNode* node, const char* name, int line)
{
    const XmlAttribute* attribute = node->first_attribute(name);
    RequireAttribute(attribute, kSource, line, name);
    return std::string(ValueOf(attribute));
}

// The `val` of the child at the bound parameter's current value index, after checking that the
// element has one child per discrete value.
std::string ParameterBoundValue(BuildContext& context, const XmlNode* element, const std::string& name)
{
    const ParamAttribute parameter = GetParamAttribute(element, name, "param", context);
    if (context.mGenerator == nullptr)
        throw CException("Constant " + name + " is bound to a parameter but no parameter controller can be made", kSource,
                         __LINE__);
    std::unique_ptr<IParameterController> controller =
        context.mGenerator->CreateParameterController(parameter.id, nullptr, nullptr);
    if (!controller)
        throw CException("Constant " + name + ": no parameter controller for " + parameter.name, kSource, __LINE__);
    const int valueCount = controller->GetItemCount();
    std::vector<const XmlNode*> children;
    for (const XmlNode* child : XMLUtils::ChildrenNamed(element, {}))
        children.push_back(child);
    if (static_cast<long long>(children.size()) != valueCount)
        throw CException("Number of values node of constant " + name + " doesn't match with nb of discrete values of param "
                             + controller->GetParamName() + " : " + std::to_string(children.size()) + " vs "
                             + std::to_string(valueCount) + " ",
                         kSource, __LINE__);
    std::string chosen;
    const int index = controller->GetItemIndex();
    for (std::size_t position = 0; position < children.size(); ++position) {
        std::string value = RequiredValue(children[position], "val", __LINE__);
        if (static_cast<long long>(position) == index)
            chosen = std::move(value);
    }
    return chosen;
}

void AddSkinConstant(BuildContext& context, const XmlNode* element)
{
    if (context.mSkins.empty()) {
        CLog::Instance()->Log("gui", CLog::kNotice,
                              "[UIBuilder] Found __SKIN__ macro definition but no skins are available. Let's ignore it.");
        return;
    }
    if (!context.mCurrentSkin.empty())
        return;
    const std::string value = context.SubstituteConstants(RequiredValue(element, "value", __LINE__));
    if (std::find(context.mSkins.begin(), context.mSkins.end(), value) == context.mSkins.end())
        throw CException("[UIBuilder] Default value for __SKIN__ macro is not a valid skin (" + value + ")", kSource,
                         __LINE__);
    context.mCurrentSkin = value;
    XMLUtils::AddStringConstant(context, "__SKIN__", value, true);
    if (context.mSlotIndex == 0 && context.mReadSlotText && context.mWriteSlotText
        && !context.mReadSlotText("__SKIN__").has_value())
        context.mWriteSlotText("__SKIN__", value, true);
}

void BindSizeParameter(BuildContext& context, const XmlNode* element)
{
    if (context.mSizeParameterId != kNoParameter)
        return;
    const ParamAttribute parameter = GetParamAttribute(element, "__SIZE__", "param", context);
    context.mSizeParameterId = parameter.id;
    if (context.mGenerator != nullptr)
        if (std::unique_ptr<IParameterController> controller =
                context.mGenerator->CreateParameterController(parameter.id, nullptr, nullptr))
            context.mCurrentSizeName = controller->GetValueAsText();
}

void AddStringChild(BuildContext& context, const XmlNode* element, const std::string& name, bool ignoreIfExists)
{
    if (!context.mReferenceSyntax) {
        if (name == kBlockIndex)
            throw CException("Constant " + std::string(kBlockIndex) + " is reserved by ParamBlockSelector.", kSource,
                             __LINE__);
        if (name.find(kBlockIndex) != std::string::npos || std::string_view(kBlockIndex).find(name) != std::string::npos)
            throw CException("Constant " + name + " conflicts with macro " + std::string(kBlockIndex)
                                 + " reserved by ParamBlockSelector.",
                             kSource, __LINE__);
    }
    if (name == "__SKIN__") {
        AddSkinConstant(context, element);
        return;
    }
    if (name == "__SIZE__") {
        BindSizeParameter(context, element);
        return;
    }
    std::string value = element->first_attribute("param") == nullptr
                            ? context.ResolveValue(RequiredValue(element, "value", __LINE__))
                            : context.SubstituteConstants(ParameterBoundValue(context, element, name));
    XMLUtils::AddStringConstant(context, name, value, ignoreIfExists);
}

bool ReadConstant(BuildContext& context, XmlNode* child)
{
    const std::string_view kind = NameOf(child);
    if (kind == "xmlfile") {
        if (!context.mBuildXmlFileNode)
            throw CException("xmlfile: no file reader is set for included description files", kSource, __LINE__);
        context.mBuildXmlFileNode(child);
        return true;
    }
    const std::string name = RequiredValue(child, "name", __LINE__);
    if (name.empty() || name[0] == '-' || (name[0] >= '0' && name[0] <= '9'))
        throw CException("Constants can't begin with a '-' or a number: " + name, kSource, __LINE__);
    const XmlAttribute* ignore = child->first_attribute("ignore-if-exists");
    const bool ignoreIfExists = name == "__SKIN__" || (ignore != nullptr && ValueOf(ignore) == "1");

    if (kind == "double") {
        const std::string expression = child->first_attribute("param") == nullptr
                                           ? RequiredValue(child, "value", __LINE__)
                                           : ParameterBoundValue(context, child, name);
        const double value = ArithmeticExpression(expression).Evaluate(context.mDoubleConstants);
        XMLUtils::AddDoubleConstant(context, name, ignoreIfExists, value);
    } else if (kind == "color") {
        const Argb colour = AColour::ParseColour(context, RequiredValue(child, "value", __LINE__));
        XMLUtils::AddColorConstant(context, name, colour, ignoreIfExists);
    } else if (kind == "string") {
        AddStringChild(context, child, name, ignoreIfExists);
    } else {
        CLog::Instance()->Log("gui", CLog::kError, "[XML] Constants Node not existing ", kind, " title = ", name);
        return false;
    }
    return true;
}

} // namespace

void AddPredefinedConstants(BuildContext& context)
{
    BuilderTexts::ResetGeometryConstants(context.mDoubleConstants);
    if (context.mSlotIndex == 0 && context.mInstruments.has_value()) {
        context.mDoubleConstants.insert_or_assign("INSTRUMENTS_NB", static_cast<double>(context.mInstruments->entries + 1));
        context.mDoubleConstants.insert_or_assign("VARIATIONS_NB", static_cast<double>(context.mInstruments->variations));
    }
    context.mDoubleConstants.insert_or_assign("__HOSTED__", context.mHosted ? 1.0 : 0.0);
    context.mDoubleConstants.insert_or_assign("SOUND_DESIGN_MODE", context.mSoundDesignMode ? 1.0 : 0.0);
    XMLUtils::AddStringConstant(context, "PRODUCT_NAME", context.mProductName, true);
}

std::pair<bool, std::chrono::microseconds> BuildConstantsAndMacrosNode(BuildContext& context, XmlNode* node,
                                                                       bool addPredefined)
{
    const auto start = std::chrono::steady_clock::now();
    if (addPredefined)
        AddPredefinedConstants(context);
    bool success = true;
    if (node != nullptr)
        UIBuilderUtils::PreprocessNode(node, context, {}, [&](XmlNode* child) { success = ReadConstant(context, child) && success; }, 0);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    context.mConstantsTime += elapsed;
    return {success, elapsed};
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
