#include "jucequorvellib/src/actions/FilePathFormatter.h"

#include "basictools/CException.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/actions/core/FilePathTexts.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

FilePathFormatter::FilePathFormatter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                     std::vector<std::uint32_t>&& ids)
    : ISmartComponentListener(name), IViewControlled(generator, ids), mName(name)
{
    // The path is the parameter's bytes: a float parameter would give four bytes of nonsense.
    if (!ids.empty() && !GetParameterController(DeclarativeUI::kNoParamId).IsData())
        throw CException("[FilePathFormatter] Parameter " + GetParameterController(DeclarativeUI::kNoParamId).GetParamName() +
                             " is not a data.",
                         "FilePathFormatter", 22);
    if (ids.empty())
        RegisterSlot<void(const std::string&)>("FormatFilePath", e_void_string,
                                               [this](const std::string& text) { FormatFilePath(text); });
    RegisterSignal("FilePath", e_void_string, &mFilePath);
    RegisterSignal("FileNameWithExt", e_void_string, &mFileNameWithExt);
    RegisterSignal("FileName", e_void_string, &mFileName);
    RegisterSignal("ParentFolderName", e_void_string, &mParentFolderName);
}

std::unique_ptr<FilePathFormatter> FilePathFormatter::Create(const void* node, const std::string& title,
                                                             DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameter = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    std::unique_ptr<FilePathFormatter> formatter;
    if (parameter.id == DeclarativeUI::kNoParameter)
        formatter = std::make_unique<FilePathFormatter>(title, nullptr, std::vector<std::uint32_t>{});
    else
        formatter = std::make_unique<FilePathFormatter>(title, context.mGenerator, std::vector<std::uint32_t>{parameter.id});
    formatter->mEmptyPathFileName = XMLUtils::GetStringAttribute(context, "empty-path-file-name", element, nullptr);
    formatter->mEmptyPathParentFolderName =
        XMLUtils::GetStringAttribute(context, "empty-path-parent-folder-name", element, nullptr);
    if (const auto* check = XMLUtils::FindAttribute("check-if-path-exists", element, nullptr))
        formatter->mCheckIfPathExists = ResolveBoolAttribute(XMLUtils::ValueOf(check), XMLUtils::NameOf(element),
                                                             "check-if-path-exists", context.mDoubleConstants);
    return formatter;
}

void FilePathFormatter::FormatFilePath(const std::string& text)
{
    const auto texts =
        ActionLogic::FormatFilePathTexts(text, mCheckIfPathExists, mEmptyPathFileName, mEmptyPathParentFolderName);
    mFilePath(texts.filePath);
    mFileNameWithExt(texts.fileNameWithExt);
    mFileName(texts.fileName);
    mParentFolderName(texts.parentFolderName);
}

void FilePathFormatter::OnParamChanged(std::uint32_t)
{
    if (!IsBound())
        return;
    const auto data = GetParameterController(DeclarativeUI::kNoParamId).GetDataValue();
    // All of the bytes, not up to a zero byte: a zero inside makes the path name nothing.
    FormatFilePath(std::string(reinterpret_cast<const char*>(data.data()), data.size()));
}

void FilePathFormatter::onAllGUILoaded()
{
    if (IsBound())
        OnParamChanged(DeclarativeUI::kNoParamId);
}

} // namespace Quorvel::JuceQuorvelLib
