#include "wrapperlib/src/GUI/DovivUIBuilder.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/PathUtils.h"
#include "jucequorvellib/src/DeclarativeUI/SShared.h"
#include "jucequorvellib/src/Preset/IPresetManager.h"
#include "jucequorvellib/src/actions/BuiltInActions.h"
#include "jucequorvellib/src/dialogs/DialogComponents.h"
#include "wrapperlib/src/GUI/DovivGuiParamController.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <fstream>
#include <iomanip>
#include <ostream>

namespace Quorvel::WrapperLib {

namespace {
constexpr const char* kSource = "wrapperlib/src/GUI/DovivUIBuilder";
} // namespace

DovivUIBuilder::DovivUIBuilder(IUIBuilderHost& host, int slotIndex) : EditorUIBuilder(slotIndex), mHost(host)
{
    JuceQuorvelLib::RegisterBuiltInActions();
    JuceQuorvelLib::RegisterDialogComponents();
}

void DovivUIBuilder::PrepareBuild(JuceQuorvelLib::DeclarativeUI::SShared& context)
{
    JuceQuorvelLib::IPresetManager* presets = mHost.GetPresetManager();
    if (presets == nullptr)
        return;
    const auto slot = static_cast<unsigned>(GetSlotIndex());
    context.mReadSlotText = [presets, slot](const std::string& key) -> std::optional<std::string> {
        std::string value = presets->GetSlotTextValue(slot, key);
        if (value.empty())
            return std::nullopt;
        return value;
    };
    context.mWriteSlotText = [presets, slot](const std::string& key, const std::string& value, bool) {
        presets->SetSlotTextValue(slot, key, value);
    };
}

DovivUIBuilder::~DovivUIBuilder() = default;

std::unique_ptr<DovivUIBuilder::IParameterController>
DovivUIBuilder::CreateParameterController(std::uint32_t id, JuceQuorvelLib::SmartComponent* widget,
                                          IViewControlled* listener)
{
    IParamManager& manager = mHost.GetParamManager();
    return std::make_unique<DovivGuiParamController>(&manager, id, widget, listener, &manager.GetParamDescriptor(id),
                                                     mHost.GetMappingManager());
}

void DovivUIBuilder::UpdateParameterController(IParameterController* controller, std::uint32_t newId)
{
    auto* own = dynamic_cast<DovivGuiParamController*>(controller);
    if (own == nullptr)
        return;
    own->Rebind(newId, &mHost.GetParamManager().GetParamDescriptor(newId));
}

std::optional<std::uint32_t> DovivUIBuilder::ResolveParamId(const std::string& componentName,
                                                            const std::string& parameterName, bool& internal)
{
    const ParameterDescriptors* descriptors = mHost.GetSlotDescriptors(GetSlotIndex());
    std::optional<std::uint32_t> id;
    if (descriptors != nullptr)
        id = descriptors->FindParamIdByName(parameterName);
    if (id)
        *id = MakeSlotParamId(static_cast<std::uint32_t>(GetSlotIndex()), *id);
    if (!IsStrictParamNames())
        return id;
    if (id) {
        internal = IsInternalParamId(*id);
        return id;
    }
    throw CException(std::string(internal ? "Internal" : "Vst") + " Parameter (name:" + parameterName +
                         ",idx:-1) not defined for component " + componentName,
                     kSource, __LINE__);
}

void DovivUIBuilder::WriteParameterLine(std::ostream& out, std::uint32_t id, const ParamDescriptor& descriptor)
{
    float value = 0.0f;
    if (BaseParameter* parameter = mHost.GetParamManager().GetParamInterface(id))
        value = parameter->GetValue().GetFloat();
    out << std::left << "Param: " << std::setw(20) << descriptor.mDisplayName << " - Id:" << std::setw(6) << id
        << " - Val: " << std::setw(6) << value << "\n";
    if (descriptor.mItemList != nullptr)
        for (const std::string& item : descriptor.mItemList->mItems)
            out << " ---- " << item << "\n";
}

void DovivUIBuilder::WriteParameterDump(std::ostream& out, bool all)
{
    CLog::Instance()->Log("gui", CLog::kNotice, "Parameters Infos");
    if (const ParameterDescriptors* descriptors = mHost.GetSlotDescriptors(GetSlotIndex())) {
        for (std::uint32_t i = 0; i < descriptors->GetVstParamCount(); ++i) {
            const ParamDescriptor& descriptor = descriptors->GetDescriptor(i);
            if (!all && descriptor.mDisplayName.find("MIDI CC helper ") != std::string::npos)
                continue;
            WriteParameterLine(out, i, descriptor);
        }
        for (std::uint32_t i = 0; i < descriptors->GetInternalParamCount(); ++i)
            WriteParameterLine(out, i | kInternalParamBit, descriptors->GetDescriptor(i | kInternalParamBit));
    }
    CLog::Instance()->Log("gui", CLog::kNotice, "Parameters Infos Done");
}

void DovivUIBuilder::DumpParameters(bool all)
{
    std::string desktop;
    GetSpecialFolderPath(kDesktopFolder, desktop);
    std::ofstream out(desktop + "/param.txt", std::ios::trunc);
    WriteParameterDump(out, all);
}

} // namespace Quorvel::WrapperLib
