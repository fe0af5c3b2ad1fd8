#include "jucequorvellib/src/actions/ParamCopier.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ui/XMLUtils.h"
#include "jucequorvellib/src/DeclarativeUI/UIBuilder.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ParametersAttributes.h"
#include "jucequorvellib/src/Preset/IUndoSystem.h"
#include "jucequorvellib/src/actions/GeneratorUndo.h"
#include "jucequorvellib/src/actions/core/PlainNumbers.h"

namespace Quorvel::JuceQuorvelLib {

using XmlNode = rapidxml::xml_node<char>;

namespace {

int IntegerOf(const XmlNode* node, const char* name)
{
    const auto* attribute = node->first_attribute(name);
    return attribute == nullptr ? 0 : ActionLogic::ReadIntegerPrefix(XMLUtils::ValueOf(attribute));
}

} // namespace

ParamCopier::ParamCopier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& ids, const Settings& settings)
    : IViewControlled(generator, ids),
      ISmartComponentListener(title),
      mSettings(settings),
      mParamIds(ids),
      mBuffer(settings.selectorCount, settings.itemSize, settings.isData),
      mGenerator(generator)
{
    RegisterSignal("CopySignal", e_void_int, &mCopySignal);
    RegisterSignal("PasteSignal", e_void_int, &mPasteSignal);
    RegisterSignal("CopySignalVoid", e_void_void, &mCopySignalVoid);
    RegisterSignal("PasteSignalVoid", e_void_void, &mPasteSignalVoid);
    RegisterSlot<void()>("Copy", e_void_void, [this] { Copy(mSettings.reset); });
    RegisterSlot<void()>("CopyAsReset", e_void_void, [this] { Copy(true); });
    RegisterSlot<void()>("Paste", e_void_void, [this] { Paste(); });
    RegisterSlot<void()>("PasteFirst", e_void_void, [this] {
        if (IUndoSystem* undo = UndoSystemOf(mGenerator)) {
            const std::string pattern = mSettings.transactionName.empty() ? mName : mSettings.transactionName;
            undo->BeginTransaction(ActionLogic::PasteTransactionName(pattern, DestinationStep() + (mSettings.notEmpty ? 1 : 0)),
                                   true);
        }
        Paste();
    });
    RegisterSlot<void()>("PasteLast", e_void_void, [this] {
        Paste();
        if (IUndoSystem* undo = UndoSystemOf(mGenerator))
            undo->EndTransaction(false);
    });
    RegisterSlot<void(int)>("CopyAtIndex", e_void_int, [this](int item) {
        mBuffer.Clear();
        CopyAtIndex(item, mSettings.reset, true);
    });
    RegisterSlot<void(int)>("CopyAtIndexAsReset", e_void_int, [this](int item) {
        mBuffer.Clear();
        CopyAtIndex(item, true, true);
    });
    RegisterSlot<void(int)>("PasteAtIndex", e_void_int, [this](int item) { PasteItems(item, true); });
}

std::unique_ptr<ParamCopier> ParamCopier::Create(const void* node, const std::string& title,
                                                 DeclarativeUI::BuildContext& context)
{
    auto* element = static_cast<XmlNode*>(const_cast<void*>(node));
    const auto parameters = DeclarativeUI::ResolveParamAttribute(element, title, context, "param");
    Settings settings;
    settings.selectorCount = std::max(0, IntegerOf(element, "selectors_count"));
    const int jump = IntegerOf(element, "jump");
    const auto& given = parameters.ids;
    if (given.size() != static_cast<std::size_t>(settings.selectorCount) + 3)
        throw CException("[ParamCopier] invalid number of parameters :" + std::to_string(given.size()), "Create", __LINE__);
    settings.isData = IntegerOf(element, "is_data") != 0;
    settings.reset = IntegerOf(element, "reset") != 0;
    settings.pasteInSelected = IntegerOf(element, "paste-in-selected") != 0;
    settings.notEmpty = IntegerOf(element, "not-empty") != 0;
    if (const auto* name = element->first_attribute("transaction_name"))
        settings.transactionName = std::string(XMLUtils::ValueOf(name));
    const std::size_t n = static_cast<std::size_t>(settings.selectorCount);
    const std::uint32_t first = given[n];
    const std::uint32_t last = given[n + 1];
    std::vector<std::uint32_t> ids(given.begin(), given.begin() + static_cast<std::ptrdiff_t>(n));
    if (n > 0 && last >= first) {
        settings.itemSize = static_cast<int>(last - first) + 1;
        const std::uint32_t stride = static_cast<std::uint32_t>(settings.itemSize + jump);
        for (std::uint32_t item = 0; item < n; ++item)
            for (int j = 0; j < settings.itemSize; ++j)
                ids.push_back(first + item * stride + static_cast<std::uint32_t>(j));
    }
    ids.push_back(given[n + 2]);
    return std::make_unique<ParamCopier>(title, context.mGenerator, ids, settings);
}

int ParamCopier::DestinationStep() const
{
    return GetParameterController(mParamIds.back()).GetItemIndex();
}

bool ParamCopier::IsSelected(int item) const
{
    return GetParameterControllerByIndex(item).GetNormalizedValue() != 0.0F;
}

void ParamCopier::Copy(bool asReset)
{
    mBuffer.Clear();
    for (int item = 0; item < mSettings.selectorCount; ++item)
        if (GetParameterControllerByIndex(item).GetNormalizedValue() == 1.0F)
            CopyAtIndex(item, asReset, false);
    mCopySignalVoid();
}

void ParamCopier::Paste()
{
    if (mBuffer.Count() < mSettings.itemSize || mSettings.itemSize == 0)
        return;
    PasteItems(DestinationStep() + (mSettings.notEmpty ? 1 : 0) - 1, false);
    mPasteSignalVoid();
}

void ParamCopier::CopyAtIndex(int item, bool asReset, bool finalSignal)
{
    // Outside the items the binding would answer with its first parameter: copy nothing.
    if (item < 0 || item >= mSettings.selectorCount) {
        QUORVEL_LOG("parameters", CLog::kError, "[Param Copier] ", mName, ": no item ", item, " to copy (",
                    mSettings.selectorCount, " items)");
        return;
    }
    const int n = mSettings.selectorCount;
    const int size = mSettings.itemSize;
    for (int j = 0; j < size; ++j) {
        const auto& controller = GetParameterControllerByIndex(item * size + n + j);
        if (mSettings.isData) {
            if (!controller.IsData())
                return;
            const auto bytes = controller.GetDataValue();
            if (bytes.size() > ActionLogic::ParamCopyBuffer::kMaxDataBytes) {
                QUORVEL_LOG("parameters", CLog::kError, "[Param Copier] : param data is bigger than max allowed : ",
                            bytes.size());
                return;
            }
            mBuffer.AppendData(bytes);
        } else {
            if (controller.IsData())
                return;
            mBuffer.AppendValue(asReset && controller.IsResetable() ? controller.GetDefaultValue()
                                                                    : controller.GetNormalizedValue());
        }
    }
    mCopySignal(item);
    if (finalSignal)
        mCopySignalVoid();
}

void ParamCopier::PasteItems(int start, bool finalSignal)
{
    if (mSettings.selectorCount > 0) {
        std::vector<bool> selected;
        if (mSettings.pasteInSelected)
            for (int item = 0; item < mSettings.selectorCount; ++item)
                selected.push_back(IsSelected(item));
        const int n = mSettings.selectorCount;
        const int size = mSettings.itemSize;
        for (const auto& step : ActionLogic::PlanPaste(n, mBuffer.Items(), start, mSettings.pasteInSelected, selected)) {
            for (int j = 0; j < size; ++j) {
                auto& controller = GetParameterControllerByIndex(j + n + size * step.item);
                const int entry = j + size * step.source;
                if (mSettings.isData)
                    controller.SetDataFromGui(mBuffer.Data(entry), true);
                else
                    controller.SetValueFromGui(true, mBuffer.Value(entry));
            }
            mPasteSignal(step.item);
        }
    }
    if (finalSignal)
        mPasteSignalVoid();
}

} // namespace Quorvel::JuceQuorvelLib
