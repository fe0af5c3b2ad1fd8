#include "jucequorvellib/src/Midi/PluginCompatibility.h"

#include "basictools/CLog.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Quorvel::JuceQuorvelLib {

using namespace Steinberg;

namespace {

std::string HexBytes(const unsigned char* bytes, std::size_t count)
{
    std::string text;
    char pair[3];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof(pair), "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

} // namespace

tresult PLUGIN_API PluginCompatibility::queryInterface(const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginCompatibility::iid)) {
        addRef();
        *object = static_cast<IPluginCompatibility*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32 PLUGIN_API PluginCompatibility::addRef() { return static_cast<uint32>(++mReferenceCount); }

uint32 PLUGIN_API PluginCompatibility::release()
{
    const int32 count = --mReferenceCount;
    if (count == 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32>(count);
}

FUnknown* PluginCompatibility::createInstance(void* /*context*/)
{
    return static_cast<IPluginCompatibility*>(new PluginCompatibility());
}

std::string PluginCompatibility::NewIdentifier()
{
    return HexBytes(reinterpret_cast<const unsigned char*>(kProcessorClassId), 16);
}

std::string PluginCompatibility::OldIdentifier(const std::string& vst2UniqueId, const std::string& productName)
{
    // "VST" as a 24-bit number, the VST 2 id as a big-endian 32-bit number, then the first
    // nine bytes of the lower-cased product name, zero-padded: how VST 3 hosts derive the
    // class id of a VST 2 plug-in.
    std::uint32_t id = 0;
    for (std::size_t i = 0; i < 4; ++i)
        id = (id << 8) | static_cast<unsigned char>(i < vst2UniqueId.size() ? vst2UniqueId[i] : 0);
    char head[16];
    std::snprintf(head, sizeof(head), "%06X%08X", 5657428u, id);
    unsigned char name[9] = {};
    for (std::size_t i = 0; i < 9 && i < productName.size(); ++i)
        name[i] = static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(productName[i])));
    return head + HexBytes(name, 9);
}

std::string PluginCompatibility::CompatibilityJSON()
{
    // Without the trailing commas of older hosts' examples: strict JSON readers refuse them.
    return "[{\"New\": \"" + NewIdentifier() + "\",\"Old\": [\"" + OldIdentifier(kVst2UniqueId, kProductName) +
           "\"]}]";
}

tresult PLUGIN_API PluginCompatibility::getCompatibilityJSON(IBStream* stream)
{
    const std::string text = CompatibilityJSON();
    if (stream == nullptr) {
        CLog::Instance()->Log("parameters", CLog::kError, "[VST2 -> VST3] Failed to open the stream");
        return kResultFalse;
    }
    const tresult result = stream->write(const_cast<char*>(text.data()), static_cast<int32>(text.size()), nullptr);
    if (result != kResultOk)
        CLog::Instance()->Log("parameters", CLog::kError, "[VST2 -> VST3] Failed to write into the stream");
    return result;
}

} // namespace Quorvel::JuceQuorvelLib
