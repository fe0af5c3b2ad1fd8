// What the controller tells NKS hosts (the metadata document and vendor queries, through the two
// NKS interfaces of the plug-in object) and NKS authors (the text export and its menu).
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "basictools/PathUtils.h"
#include "basictools/xml/xml_tools.h"
#include "wrapperlib/src/Nks/NksMetadataBuilder.h"
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"
#include "wrapperlib/src/VST3/NksExportMenu.h"

namespace Quorvel::WrapperLib {

namespace {

// The host parameters of slot 0 in id order (the id of a host parameter of slot 0 is its index).
std::vector<std::pair<std::uint32_t, const ParamDescriptor*>> HostParams(std::uint32_t instrumentId)
{
    std::vector<std::pair<std::uint32_t, const ParamDescriptor*>> parameters;
    if (const ParameterDescriptors* d = InstrumentParamDescArray::FindInstrumentDescriptors(instrumentId))
    {
        parameters.reserve(d->mVstParamDescriptors.size());
        std::uint32_t id = 0;
        for (const ParamDescriptor& descriptor : d->mVstParamDescriptors)
            parameters.emplace_back(id++, &descriptor);
    }
    return parameters;
}

} // namespace

Steinberg::tresult PLUGIN_API BaseController::queryInterface(const Steinberg::TUID iid, void** obj)
{
    if (NksPluginInterfaces::IsNksInterface(iid))
    {
        if (!mNksInterfaces.IsBound())
            mNksInterfaces.Bind(
                static_cast<Steinberg::Vst::IComponent*>(this),
                [this](Steinberg::IBStream* stream) { return WriteNKSPerformanceGroups(stream); },
                [this](Steinberg::int32 code, Steinberg::int64 value, void* answer) {
                    return HandleNKSVendorQuery(code, value, answer);
                });
        return mNksInterfaces.Query(iid, obj);
    }
    QUERY_INTERFACE(iid, obj, Steinberg::Vst::IMidiMapping::iid, Steinberg::Vst::IMidiMapping)
    QUERY_INTERFACE(iid, obj, IMidiLearnControl::iid, IMidiLearnControl)
    return SingleComponentEffect::queryInterface(iid, obj);
}

std::vector<NksParamEntry> BaseController::GetNKSPerformanceParams()
{
    // A copy: the lookups below must not see the table change under them.
    const JuceQuorvelLib::MidiAssignmentConfig config = GetMidiConfig({kNksPerformanceConfigName, true});
    return BuildNksPerformanceParams(config, [this](std::uint32_t id) { return &GetParamDescriptor(id); });
}

ParamGroupTree BaseController::GetParamGroupTree()
{
    return BuildParamGroupTree(HostParams(mSlots[0][0].mInstrumentId));
}

Steinberg::tresult BaseController::WriteNKSPerformanceGroups(Steinberg::IBStream* stream)
{
    if (stream == nullptr)
        return Steinberg::kResultFalse;
    const auto parameters = HostParams(mSlots[0][0].mInstrumentId);
    const nks::metadata::v1::Metadata metadata =
        BuildNksMetadata(GetNKSPerformanceParams(), BuildParamGroupTree(parameters), parameters);
    std::vector<std::uint8_t> bytes;
    const nks::metadata::v1::Result result = nks::metadata::v1::write(metadata, bytes);
    if (result.status != 0)
    {
        CLog::Instance()->Log("parameters", CLog::kError, "[NKS] Failed to write (", result.message, ")");
        return Steinberg::kResultFalse;
    }
    // A host must not take a cut document for a whole one.
    Steinberg::int32 written = 0;
    const Steinberg::tresult wrote =
        stream->write(bytes.data(), static_cast<Steinberg::int32>(bytes.size()), &written);
    if (wrote != Steinberg::kResultOk || written != static_cast<Steinberg::int32>(bytes.size()))
    {
        CLog::Instance()->Log("parameters", CLog::kError, "[NKS] Failed to write (the stream took ", written, " of ",
                              bytes.size(), " bytes)");
        return Steinberg::kResultFalse;
    }
    return Steinberg::kResultOk;
}

Steinberg::int32 BaseController::HandleNKSVendorQuery(Steinberg::int32 code, Steinberg::int64 sizeOrValue,
                                                      void* answer)
{
    // No vendor query is answered until the controller keyboards' NKS notifier exists.
    (void)code;
    (void)sizeOrValue;
    (void)answer;
    return 0;
}

std::string BaseController::GetNKSExportPath() const
{
    std::string folder;
    GetSpecialFolderPath(kDesktopFolder, folder);
    const std::string processor = mContentLoader != nullptr ? mContentLoader->GetMainProcessorName() : std::string();
    return folder + processor + kNksExportSuffix;
}

NksExport BaseController::WriteNKSExportFile()
{
    NksExport result = BuildNksExport(GetNKSPerformanceParams(), GetParamGroupTree());
    const std::string path = GetNKSExportPath();
    if (!xml_tools::WriteFileAtomically(path, result.mText))
    {
        CLog::Instance()->Log("parameters", CLog::kError, "[NKS] Failed to write the NKS export file ", path);
        result.mMenu = {};
    }
    return result;
}

void BaseController::ExportNKSFile()
{
    const NksExport result = WriteNKSExportFile();
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    // Never a modal loop: inside a host's run loop it would block the host.
    BuildNksPopupMenu(result.mMenu).showMenuAsync(juce::PopupMenu::Options());
}

} // namespace Quorvel::WrapperLib
