#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"

#include "basictools/CException.h"
#include "basictools/stlutils/ConstantReferences.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {
constexpr const char* kSource = "jucequorvellib/src/DeclarativeUI/UIBuilderUtils";
constexpr std::string_view kItemList = "item_list(";
} // namespace

BuildContext::~BuildContext() = default;

std::string BuildContext::ResolveValue(std::string_view text)
{
    std::string result = SubstituteConstants(std::string(text));
    if (mGenerator == nullptr || result.size() < 10 || result.compare(0, kItemList.size(), kItemList) != 0
        || result.back() != ')')
        return result;

    const std::string name = result.substr(kItemList.size(), result.size() - kItemList.size() - 1);
    bool internal = false;
    const std::uint32_t id = mResolveParameterId ? mResolveParameterId("with", name, internal) : kNoParameter;
    std::unique_ptr<IParameterController> controller = mGenerator->CreateParameterController(id, nullptr, nullptr);
    const std::vector<std::string> items = controller ? controller->GetItems() : std::vector<std::string>{};
    if (items.empty())
        throw CException("item_list(param) needs a discrete parameter. " + name + " is not discrete.", kSource, __LINE__);
    std::string joined;
    for (const std::string& item : items) {
        if (!joined.empty())
            joined += ',';
        joined += item;
    }
    return joined;
}

std::string BuildContext::ResolveLenient(std::string_view text) const
{
    return mReferenceSyntax ? ReplaceKnownConstantReferences(text, mStringConstants)
                            : ResolveConstant(text, mStringConstants);
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
