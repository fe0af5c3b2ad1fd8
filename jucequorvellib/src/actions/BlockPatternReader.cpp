#include "jucequorvellib/src/actions/BlockPatternReader.h"

#include "basictools/CException.h"
#include "basictools/stlutils/ConstantReferences.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/IParameterController.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/actions/core/ParamBlocks.h"

namespace Quorvel::JuceQuorvelLib {

namespace {

std::int64_t SignedId(std::uint32_t id)
{
    return id == DeclarativeUI::kNoParameter ? -1 : static_cast<std::int64_t>(id);
}

} // namespace

BlockPatternReader::BlockPatternReader(const std::string& title, DeclarativeUI::BuildContext& context, std::string tag,
                                       char firstIndex, char secondIndex, const char* source)
    : mTitle(title), mContext(context), mTag(std::move(tag)), mFirstIndex(firstIndex), mSecondIndex(secondIndex), mSource(source)
{
}

std::string BlockPatternReader::Resolve(const std::string& pattern, const std::string& index)
{
    mContext.mStringConstants[kMacro] = index;
    try {
        std::string resolved = mContext.SubstituteConstants(pattern);
        mContext.mStringConstants.erase(kMacro);
        return resolved;
    } catch (...) {
        mContext.mStringConstants.erase(kMacro);
        throw;
    }
}

std::string BlockPatternReader::NameOf(std::int64_t id) const
{
    if (id < 0 || mContext.mGenerator == nullptr)
        return {};
    auto controller = mContext.mGenerator->CreateParameterController(static_cast<std::uint32_t>(id), nullptr, nullptr);
    return controller != nullptr ? controller->GetParamName() : std::string();
}

BlockPatternReader::Pattern BlockPatternReader::Read(const std::string& pattern, bool checkFirst)
{
    const int count = ActionLogic::CountOccurrences(pattern, kMacro);
    if (count == 0)
        throw CException(mTitle + ": block-start-param attribute MUST contain the " + kMacro +
                             " macro. It's required to compute the block size.",
                         mSource, __LINE__);
    if (count > 1)
        throw CException(mTitle + ": block-start-param attribute must contain the " + kMacro + " macro ONLY ONCE.",
                         mSource, __LINE__);
    if (mContext.mStringConstants.count(kMacro) != 0)
        throw CException(mTitle + ": macro " + kMacro + " is already defined. Can't use " + mTag + " :(", mSource, __LINE__);
    const std::string first = Resolve(pattern, std::string(1, mFirstIndex));
    const std::string second = Resolve(pattern, std::string(1, mSecondIndex));
    Pattern result;
    result.expanded = mContext.mReferenceSyntax ? ReplaceKnownConstantReferences(pattern, mContext.mStringConstants)
                                                : ResolveConstant(pattern, mContext.mStringConstants);
    bool internal = false;
    const std::int64_t a = SignedId(DeclarativeUI::ResolveParamName(mTitle, mContext, first, internal));
    const std::int64_t b = SignedId(DeclarativeUI::ResolveParamName(mTitle, mContext, second, internal));
    if (a < 0 || a >= b)
        throw CException(mTitle + ": bad parameter. '" + first + "' is greater than '" + second + "'", mSource, __LINE__);
    if (checkFirst) {
        const std::string macro = mContext.mReferenceSyntax ? std::string("${") + kMacro + "}" : std::string(kMacro);
        const std::size_t position = result.expanded.find(macro);
        const std::string lastName = NameOf(b - 1);
        if (position == std::string::npos || lastName.size() <= position || lastName[position] != mFirstIndex)
            throw CException(mTitle + ": block-start-param '" + pattern +
                                 "' is not the first param of the block. There's at least one parameter before: '" +
                                 NameOf(a - 1) + "'",
                             mSource, __LINE__);
    }
    result.first = static_cast<std::uint32_t>(a);
    result.size = static_cast<std::uint32_t>(b - a);
    return result;
}

} // namespace Quorvel::JuceQuorvelLib
