// The parameters every instrument has besides those its description declares.
#include "wrapperlib/src/QuorvelProcessor/ContentLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/QuorvelProcessor/ProcessorDescriptors.h"

#include <array>
#include <initializer_list>

namespace Quorvel::WrapperLib {

namespace {

constexpr std::uint64_t kState = ParamFlags::kSavedInState;
constexpr std::uint64_t kPreset = ParamFlags::kSavedInPreset;
constexpr std::uint64_t kPref = ParamFlags::kSavedInPrefFile;
constexpr std::uint64_t kNotModified = ParamFlags::kNotSetModified;
constexpr std::uint64_t kIgnoreOnLoad = ParamFlags::kIgnoreOnLoad;

struct ReservedHostParam
{
    const char* mName;
    const char* mDisplayName; // null: the name
    bool mMidiAssignable;
};

constexpr std::array<ReservedHostParam, 29> kReservedHostParams = {{
    {"Select Preset Timeout", nullptr, false},
    {"Browse Preset", "Navigate through presets", true},
    {"Validate Preset", "Select Preset", true},
    {"Browse Filter", "Navigate through filters", true},
    {"Validate Filter", "Add/Remove selected filter", true},
    {"Select Multi Filter", nullptr, false},
    {"Clear Filters", nullptr, false},
    {"Active Filter Preset", nullptr, false},
    {"Active Filter Category", nullptr, false},
    {"Browse Back", nullptr, false},
    {"SendValuesToMIDIController", nullptr, false},
    {"Previous Preset", nullptr, true},
    {"Next Preset", nullptr, true},
    {"HW Controller Shift", nullptr, false},
    {"Select TonnardMk2 Filter", nullptr, false},
    {"Oct Minus", nullptr, false},
    {"Oct Plus", nullptr, false},
    {"HardwareSaveControl", "Saves the current preset", true},
    {"HardwareUndoControl", "Undo the last action", true},
    {"HardwareRedoControl", "Redo the last action", true},
    {"HardwareDisplayControl1", nullptr, false},
    {"HardwareDisplayControl2", nullptr, false},
    {"HardwareDisplayControl3", nullptr, false},
    {"HardwareDisplayControl4", nullptr, false},
    {"HardwareDisplayControl5", nullptr, false},
    {"HardwareDisplayControl6", nullptr, false},
    {"HardwareDisplayControl7", nullptr, false},
    {"HardwareDisplayControl8", nullptr, false},
    {"HardwareBackControl", nullptr, false},
}};
// Rows from this one on default to 0 instead of 0.5.
constexpr std::size_t kFirstZeroDefaultRow = 11;

constexpr std::array<const char*, 48> kHostNames = {
    "Unknown Host", "Ableton Live 6", "Ableton Live 7", "Ableton Live 8", "Ableton Live", "Adobe Audition",
    "Adobe Premiere", "Apple Logic", "Ardour", "Standalone Quorvel", "Bitwig Studio", "Cakewalk Sonar 8",
    "Cakewalk Sonar", "ProTools", "DigitalPerformer", "FruityLoops", "Garage Band", "Magix Samplitude",
    "Main Stage", "Pyramix", "Muse Receptor", "Reaper", "Steinberg Cubase 4", "Steinberg Cubase 5",
    "Steinberg Cubase 5 Bridged", "Steinberg Cubase 6", "Steinberg Cubase 7", "Steinberg Cubase",
    "Steinberg Nuendo 3", "Steinberg Nuendo 4", "Steinberg Nuendo 5", "Steinberg Nuendo", "Steinberg Wavelab 5",
    "Steinberg Wavelab 6", "Steinberg Wavelab 7", "Steinberg Wavelab 8", "Steinberg Wavelab",
    "Steinberg TestHost", "Studio One", "Tracktion 3", "Tracktion", "WaveBurner", "VBVSTScanner", "Mixbus",
    "Reason", "Komplete Kontrol", "Maschine", "Waveform"};

// A parameter that the engine never receives.
ParamDescriptor NotTransmitted(const std::string& name, std::uint64_t flags, float defaultValue)
{
    ParamDescriptor d;
    d.mName = name;
    d.mFlags = flags;
    d.mTransmissionTarget = TransmissionTarget::kNotTransmitted;
    d.mDefaultValue.SetFloat(defaultValue);
    return d;
}

// Makes a descriptor a list parameter over a new item list of the descriptors.
ParamItemList& MakeList(ParameterDescriptors& descriptors, ParamDescriptor& d, std::initializer_list<const char*> texts)
{
    ParamItemList& list = descriptors.AddItemList();
    for (const char* text : texts)
        list.mItems.emplace_back(text);
    d.mIsList = true;
    d.mItemList = &list;
    return list;
}

void AddChannelItems(ParamItemList& list)
{
    for (int c = 1; c <= 16; ++c)
        list.mItems.push_back(std::to_string(c));
}

void AddCountedItems(ParamItemList& list, int last)
{
    // "None" carries value 0, then "n" carries n.
    list.mValues.push_back(0);
    for (int n = 1; n <= last; ++n) {
        list.mItems.push_back(std::to_string(n));
        list.mValues.push_back(static_cast<std::uint32_t>(n));
    }
}

} // namespace

ProcessorDescriptor ContentLoader::FindMainProcessor(const ParametersParsingHelper& helper) const
{
    auto found = ProcessorDescriptors::Instance()->FindByInstanceName(helper.mMainProcessorName);
    if (!found) {
        CLog::Instance()->Log("description", CLog::kError, "ProcessorDescriptors: processor not found: ",
                              helper.mMainProcessorName);
        found = ProcessorDescriptors::GetDefaultDescriptor();
    }
    if (found->mProcessorInstanceName.empty())
        QUORVEL_THROW("No main processor !");
    return *found;
}

void ContentLoader::MakeProgramChangeDescriptor(ParamDescriptor& d, ParametersParsingHelper& helper, int index)
{
    d = ParamDescriptor{};
    d.mDefaultValue.SetFloat(0.0f);
    d.mHostFlags = HostParamFlags::kProgramChange;
    d.mTransmissionTarget = TransmissionTarget::kNotTransmitted;
    d.mFlags &= ~(ParamFlags::kSavedInState | ParamFlags::kSavedInPreset | ParamFlags::kMidiAssignable);
    d.mFlags |= ParamFlags::kIgnoreOnLoad;
    d.mIsList = true;
    ParamItemList& list = helper.mDescriptors.AddItemList();
    list.mItems.reserve(128);
    for (int program = 0; program < 128; ++program)
        list.mItems.push_back(std::to_string(program));
    d.mItemList = &list;
    d.mName = "VST_ProgramChange_" + std::to_string(index);
    d.mDisplayName = d.mName;
}

void ContentLoader::AddReservedHostParams(ParametersParsingHelper& helper)
{
    ParameterDescriptors& descriptors = helper.mDescriptors;
    auto* log = CLog::Instance();
    for (const auto& binding : ParameterDescriptors::kVst3MidiControllers)
        descriptors.RegisterMidiControllerParam(binding.mName, binding.mController);

    log->Log("description", CLog::kInfo, "[XML] Init Vst Reserved parameters.");
    for (int program = 0; program < 16; ++program) {
        ParamDescriptor d;
        MakeProgramChangeDescriptor(d, helper, program);
        helper.AddParam(std::move(d));
    }
    for (std::size_t row = 0; row < kReservedHostParams.size(); ++row) {
        const ReservedHostParam& p = kReservedHostParams[row];
        ParamDescriptor d = NotTransmitted(p.mName, kIgnoreOnLoad | (p.mMidiAssignable ? ParamFlags::kMidiAssignable : 0),
                                           row < kFirstZeroDefaultRow ? 0.5f : 0.0f);
        d.mHostFlags = HostParamFlags::kReadOnly;
        if (p.mDisplayName != nullptr)
            d.mDisplayName = p.mDisplayName;
        helper.AddParam(std::move(d));
    }

    const ProcessorDescriptor main = FindMainProcessor(helper);
    const auto addMpe = [&](const std::string& name, float minimum, float maximum, std::int32_t channel,
                            std::uint32_t controller) {
        ParamDescriptor d;
        d.mName = name;
        d.mHostFlags = HostParamFlags::kMidiCC;
        d.mTransmissionTarget = TransmissionTarget::kProcessor;
        d.mProcessorIndex = main.mProcessorId;
        d.mProcessorParamName = name;
        d.mFlags = kIgnoreOnLoad;
        d.mDefaultValue.SetFloat(0.5f);
        d.mMapping = MappingTools::CreatePotardMapping(1, -1, minimum, maximum, 1.0f, 0.5f);
        helper.AddParam(std::move(d));
        descriptors.AddMpeMapping(name, channel, controller);
    };
    for (int c = 0; c < 16; ++c)
        addMpe("MPE_PitchBend_" + std::to_string(c), -1.0f, 1.0f, c, 129);
    for (int c = 0; c < 16; ++c)
        addMpe("MPE_Aftertouch_" + std::to_string(c), 0.0f, 1.0f, c, 128);
    for (int c = 0; c < 16; ++c)
        addMpe("MPE_Brightness_" + std::to_string(c), 0.0f, 1.0f, c, 74);
    addMpe("MPE_GlobalBrightness", 0.0f, 1.0f, ParameterDescriptors::kAnyChannel, 74);
    descriptors.AddMpeMapping("VST3_PitchBend", ParameterDescriptors::kAnyChannel, 129);
    descriptors.AddMpeMapping("VST3_AfterTouch", ParameterDescriptors::kAnyChannel, 128);

    if (helper.mWithMidiCCHelpers) {
        descriptors.SetFirstMIDIHelper(static_cast<std::uint32_t>(descriptors.GetVstParamCount()));
        // Helper k stands for channel k / 130 + 1 and controller k % 130.
        for (std::uint32_t channel = 1; channel <= kMidiHelperChannels; ++channel) {
            for (std::uint32_t controller = 0; controller < kMidiHelperControllers; ++controller) {
                ParamDescriptor d = NotTransmitted(
                    "MIDI CC helper " + std::to_string(controller) + " [" + std::to_string(channel) + "]", 0, -1.0f);
                d.mHostFlags = HostParamFlags::kMidiCC;
                d.mResetValue = -1.0f;
                helper.AddParam(std::move(d));
            }
        }
    }
    log->Log("description", CLog::kInfo, "[XML] Init Vst Reserved parameters done.");
}

void ContentLoader::AddAutomaticInternalParams(ParametersParsingHelper& helper)
{
    ParameterDescriptors& descriptors = helper.mDescriptors;
    const ProcessorDescriptor main = FindMainProcessor(helper);
    const auto toMain = [&main](ParamDescriptor& d) {
        d.mTransmissionTarget = TransmissionTarget::kProcessor;
        d.mProcessorIndex = main.mProcessorId;
        d.mProcessorParamName = d.mName;
    };
    const auto data = [](ParamDescriptor& d, std::size_t size) { d.mDefaultValue.StoreBytes(nullptr, size); };
    const auto add = [&helper](ParamDescriptor&& d) { helper.AddParam(std::move(d)); };
    const auto guarded = [&](const char* name) {
        if (!descriptors.FindParamIdByName(name))
            return true;
        CLog::Instance()->Log("description", CLog::kWarning, "Internal parameter ", name,
                              " is automatically added on the ContentLoader - please remove it from the param xml "
                              "file");
        return false;
    };

    if (guarded("CPU"))
        add(NotTransmitted("CPU", kNotModified, 0.0f));
    if (guarded("MIDI Channel")) {
        ParamDescriptor d = NotTransmitted("MIDI Channel", kState | kPref | kNotModified, 0.0f);
        d.mDescriptionText = "Defines the instrument input MIDI channel";
        AddChannelItems(MakeList(descriptors, d, {"All"}));
        add(std::move(d));
    }
    if (guarded("MIDI Assign")) {
        ParamDescriptor d = NotTransmitted("MIDI Assign", kNotModified | kIgnoreOnLoad, 0.0f);
        d.mDescriptionText = "Enables the MIDI learn mode";
        MakeList(descriptors, d, {"Off", "On"});
        add(std::move(d));
    }
    if (guarded("ParamIdMidiAssignmentChanged")) {
        ParamDescriptor d = NotTransmitted("ParamIdMidiAssignmentChanged", kNotModified | kIgnoreOnLoad, 0.0f);
        data(d, 24);
        add(std::move(d));
    }
    if (guarded("CurrentParamIdSelectedForMidiCCAssignment"))
        add(NotTransmitted("CurrentParamIdSelectedForMidiCCAssignment", kNotModified | kIgnoreOnLoad, -1.0f));

    if (mPlexaroParams) {
        for (const char* prefix : {"__Mapped__", "__HW_Mapped__"}) {
            for (int i = 0; i < 20; ++i) {
                ParamDescriptor d = NotTransmitted(prefix + std::to_string(i), kState | kPreset, 0.0f);
                const std::int32_t none = -1;
                d.mDefaultValue.StoreBytes(&none, sizeof(none));
                d.mMappingRoles |= ParamMappingRoles::kMappingParam;
                add(std::move(d));
            }
        }
    }

    {
        ParamDescriptor d = NotTransmitted("MIDI Controller", kIgnoreOnLoad, 0.5f);
        d.mDescriptionText = "Sets the MIDI Controller type for the MIDI mapping";
        d.mHostFlags = HostParamFlags::kReadOnly;
        ParamItemList& list = MakeList(descriptors, d, {});
        list.mItems = mMidiControllerNames;
        if (list.mItems.empty())
            list.mItems.emplace_back("None");
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("MidiControllerName", kState | kNotModified, 0.0f);
        data(d, 32);
        d.mHostFlags = HostParamFlags::kReadOnly;
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("Hardware Display", kNotModified, 0.0f);
        data(d, 1024);
        add(std::move(d));
    }
    add(NotTransmitted("Preview Mode", kNotModified, 0.0f));
    {
        ParamDescriptor d = NotTransmitted("Hardware TonnardMk2 Filter Display", kNotModified, 0.0f);
        MakeList(descriptors, d, {"Off", "Btn1", "Btn2", "Btn3", "Btn4", "Btn5", "Btn6", "Btn7", "Btn8", "Btn9"});
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("Hardware TonnardMk2 Filter Mode", kNotModified, 0.0f);
        MakeList(descriptors, d, {"Category", "Preset"});
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("MIDITakeOverMode", kPref | kNotModified, 1.0f);
        d.mDisplayName = "Fader Pick-Up Mode";
        MakeList(descriptors, d, {"None", "Hook", "Scale"});
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("GUI Visible", kNotModified, 0.0f);
        toMain(d);
        MakeList(descriptors, d, {"Off", "On"});
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("PluginHostType", kNotModified, 0.0f);
        d.mProcessorParamName = "PluginHostType";
        ParamItemList& list = MakeList(descriptors, d, {});
        list.mItems.assign(kHostNames.begin(), kHostNames.end());
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("PolyLimiter", kNotModified, 0.0f);
        toMain(d);
        AddCountedItems(MakeList(descriptors, d, {"None"}), 512);
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("PolyBudget", kNotModified, 0.0f);
        toMain(d);
        AddCountedItems(MakeList(descriptors, d, {"None"}), 1000);
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("PolyMaxAllowedCPU", kNotModified, 0.0f);
        toMain(d);
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("HardwareMappingChanged", kPreset, 0.0f);
        MakeList(descriptors, d, {"Off", "On"});
        add(std::move(d));
    }
    {
        ParamDescriptor d = NotTransmitted("EnableAccessibility", kNotModified | kIgnoreOnLoad, 1.0f);
        d.mProcessorParamName = "EnableAccessibility";
        MakeList(descriptors, d, {"Off", "On"});
        add(std::move(d));
    }
    for (const auto& [name, display] : {std::pair{"HardwareReceiveSoftConnect", "Hardware Receive Soft Connect"},
                                        std::pair{"HardwareSendSoftConnect", "Hardware Send Soft Connect"}}) {
        ParamDescriptor d = NotTransmitted(name, kNotModified | kIgnoreOnLoad, 1.0f);
        d.mDisplayName = display;
        d.mHostFlags = HostParamFlags::kReadOnly;
        MakeList(descriptors, d, {"Off", "On"});
        add(std::move(d));
    }
    add(NotTransmitted("WarnSafetyClip", kNotModified, 0.0f));
    {
        ParamDescriptor d = NotTransmitted("GlobalInputMidiChannel", kState | kPref | kNotModified, 0.0f);
        d.mDescriptionText = "Defines the global input MIDI channel";
        AddChannelItems(MakeList(descriptors, d, {"All"}));
        add(std::move(d));
    }
}

} // namespace Quorvel::WrapperLib
