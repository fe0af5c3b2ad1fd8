#include "tools/render/pluginhost/PluginHost.h"

#include "basictools/CException.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>

#include <chrono>
#include <thread>

namespace juce {
// JUCE's Linux message queue step; with modal loops off it is the only way to run the queue from
// a plain thread without an application object.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Quorvel::tools {

namespace {

juce::OwnedArray<juce::PluginDescription> ScanBundle(const std::string& bundlePath)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::String(bundlePath));
    return found;
}

} // namespace

struct PluginHost::Impl
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::PluginDescription> description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

PluginHost::PluginHost(const std::string& bundlePath, double sampleRate, int maxBlock)
    : mImpl(std::make_unique<Impl>())
    , mSampleRate(sampleRate)
    , mMaxBlock(maxBlock)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    auto found = ScanBundle(bundlePath);
    if (found.isEmpty())
        throw CException("no VST 3 plug-in found in " + bundlePath, __FILE__, __LINE__);
    mImpl->description = std::make_unique<juce::PluginDescription>(*found[0]);
    mImpl->instance = CreateInstance();
}

std::unique_ptr<juce::AudioPluginInstance> PluginHost::CreateInstance()
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription(*mImpl->description, mSampleRate, mMaxBlock, error);
    if (instance == nullptr)
        throw CException("could not create " + mImpl->description->fileOrIdentifier.toStdString() + ": " +
                             error.toStdString(),
                         __FILE__, __LINE__);
    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails(mSampleRate, mMaxBlock);
    instance->prepareToPlay(mSampleRate, mMaxBlock);
    return instance;
}

PluginHost::~PluginHost()
{
    CloseEditor();
    if (mImpl->instance != nullptr)
        mImpl->instance->releaseResources();
    mImpl->instance.reset();
}

std::vector<ScannedPlugin> PluginHost::Scan(const std::string& bundlePath)
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<ScannedPlugin> result;
    for (const juce::PluginDescription* d : ScanBundle(bundlePath))
        result.push_back({d->name.toStdString(), d->manufacturerName.toStdString(), d->category.toStdString(),
                          d->version.toStdString(), d->isInstrument, d->numOutputChannels});
    return result;
}

juce::AudioPluginInstance& PluginHost::Instance()
{
    return *mImpl->instance;
}

int PluginHost::LatencySamples() const
{
    return mImpl->instance->getLatencySamples();
}

std::vector<std::string> PluginHost::ParameterNames() const
{
    std::vector<std::string> names;
    for (auto* p : mImpl->instance->getParameters())
        names.push_back(p->getName(1024).toStdString());
    return names;
}

bool PluginHost::SetParameter(const std::string& name, float normalized)
{
    for (auto* p : mImpl->instance->getParameters())
        if (p->getName(1024).toStdString() == name)
        {
            p->setValueNotifyingHost(normalized);
            return true;
        }
    return false;
}

float PluginHost::GetParameter(const std::string& name) const
{
    for (auto* p : mImpl->instance->getParameters())
        if (p->getName(1024).toStdString() == name)
            return p->getValue();
    return -1.0f;
}

std::vector<std::uint8_t> PluginHost::GetState()
{
    juce::MemoryBlock block;
    mImpl->instance->getStateInformation(block);
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return std::vector<std::uint8_t>(data, data + block.getSize());
}

void PluginHost::SetState(const std::vector<std::uint8_t>& state)
{
    mImpl->instance->setStateInformation(state.data(), static_cast<int>(state.size()));
}

// JUCE keeps a VST 3 plug-in's states base64-encoded in an XML record, one element per interface.
std::vector<std::uint8_t> PluginHost::GetComponentState()
{
    const std::vector<std::uint8_t> wrapped = GetState();
    const auto xml = juce::AudioProcessor::getXmlFromBinary(wrapped.data(), static_cast<int>(wrapped.size()));
    if (xml == nullptr)
        return {};
    const auto* component = xml->getChildByName("IComponent");
    if (component == nullptr)
        return {};
    juce::MemoryBlock block;
    block.fromBase64Encoding(component->getAllSubText());
    const auto* data = static_cast<const std::uint8_t*>(block.getData());
    return std::vector<std::uint8_t>(data, data + block.getSize());
}

void PluginHost::SetComponentState(const std::vector<std::uint8_t>& state)
{
    juce::XmlElement xml("VST3PluginState");
    xml.createNewChildElement("IComponent")
        ->addTextElement(juce::MemoryBlock(state.data(), state.size()).toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary(xml, wrapped);
    const auto* data = static_cast<const std::uint8_t*>(wrapped.getData());
    SetState(std::vector<std::uint8_t>(data, data + wrapped.getSize()));
}

std::vector<std::vector<float>> PluginHost::Render(const std::vector<TimedMidiEvent>& events, std::size_t frames,
                                                   int hostBlock)
{
    auto& plugin = *mImpl->instance;
    const int block = std::clamp(hostBlock, 1, mMaxBlock);
    const int channels = std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int outputs = plugin.getTotalNumOutputChannels();
    std::vector<std::vector<float>> out(static_cast<std::size_t>(outputs), std::vector<float>(frames, 0.0f));
    juce::AudioBuffer<float> buffer(channels, block);
    juce::MidiBuffer midi;
    std::size_t next = 0;
    for (std::size_t start = 0; start < frames; start += static_cast<std::size_t>(block))
    {
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), frames - start));
        buffer.setSize(channels, n, false, false, true);
        buffer.clear();
        midi.clear();
        while (next < events.size())
        {
            const auto at = static_cast<std::size_t>(std::llround(events[next].seconds * mSampleRate));
            if (at >= start + static_cast<std::size_t>(n))
                break;
            const auto& e = events[next];
            const int size = (e.status & 0xF0) == 0xC0 || (e.status & 0xF0) == 0xD0 ? 2 : 3;
            midi.addEvent(juce::MidiMessage(e.status, e.data1, e.data2).getRawData(), size,
                          static_cast<int>(at > start ? at - start : 0));
            ++next;
        }
        plugin.processBlock(buffer, midi);
        for (int c = 0; c < outputs; ++c)
            std::copy_n(buffer.getReadPointer(c), n, out[static_cast<std::size_t>(c)].begin() + static_cast<std::ptrdiff_t>(start));
    }
    return out;
}

void PluginHost::Settle(std::chrono::milliseconds duration)
{
    auto& plugin = *mImpl->instance;
    const int channels = std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer(channels, mMaxBlock);
    juce::MidiBuffer midi;
    // A fixed count of blocks, so two runs leave the plug-in's free-running parts at one place.
    const auto blockTime = std::chrono::duration<double>(mMaxBlock / mSampleRate);
    const auto blocks = static_cast<long>(std::ceil(std::chrono::duration<double>(duration) / blockTime));
    const auto start = std::chrono::steady_clock::now();
    for (long k = 0; k < blocks; ++k)
    {
        buffer.clear();
        plugin.processBlock(buffer, midi);
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(blockTime * (k + 1));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        PumpMessages(static_cast<int>(std::max<long long>(left.count(), 0)));
    }
}

void PluginHost::PumpMessages(int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool PluginHost::OpenEditor()
{
    if (mImpl->editor != nullptr)
        return true;
    mImpl->editor.reset(mImpl->instance->createEditorIfNeeded());
    if (mImpl->editor == nullptr)
        return false;
    // JUCE's window attaches the plug-in's view once it is on the desktop and visible.
    mImpl->editor->setVisible(true);
    mImpl->editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    return true;
}

void PluginHost::CloseEditor()
{
    if (mImpl->editor == nullptr)
        return;
    mImpl->editor.reset();
}

bool PluginHost::IsEditorOpen() const { return mImpl->editor != nullptr; }

int PluginHost::EditorWidth() const { return mImpl->editor != nullptr ? mImpl->editor->getWidth() : 0; }

int PluginHost::EditorHeight() const { return mImpl->editor != nullptr ? mImpl->editor->getHeight() : 0; }

unsigned long PluginHost::EditorWindowId() const
{
    if (mImpl->editor == nullptr || mImpl->editor->getPeer() == nullptr)
        return 0;
    return reinterpret_cast<unsigned long>(mImpl->editor->getPeer()->getNativeHandle());
}

} // namespace Quorvel::tools
