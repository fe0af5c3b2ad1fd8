#include "jucequorvellib/src/DeclarativeUI/SShared.h"

#include "basictools/CException.h"
#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

namespace {
constexpr const char* kSource = "jucequorvellib/src/DeclarativeUI/UIBuilderUtils";

std::string NotFound(const std::string& name)
{
    return "'" + name + "' not found in components and actions.";
}
} // namespace

SShared::SShared() = default;

SShared::~SShared()
{
    DestroyActions();
}

SmartComponent* SShared::FindComponent(const std::string& name) const
{
    const auto found = mComponents.find(name);
    return found == mComponents.end() ? nullptr : found->second;
}

SmartComponent* SShared::FindComponent(const std::string& name)
{
    return static_cast<const SShared&>(*this).FindComponent(name);
}

bool SShared::FindActionSlots(const std::string& name, Slots*& slots)
{
    ISmartComponentListener* action = FindAction(name);
    slots = dynamic_cast<Slots*>(action);
    return action != nullptr;
}

ISmartComponentListener* SShared::FindAction(const std::string& name) const
{
    const auto found = mActions.find(name);
    return found == mActions.end() ? nullptr : found->second.get();
}

Signals* SShared::FindSignals(const std::string& name)
{
    if (SmartComponent* component = FindComponent(name))
        return component;
    if (ISmartComponentListener* action = FindAction(name)) {
        if (auto* signals = dynamic_cast<Signals*>(action))
            return signals;
        throw CException("Action '" + name + "' can't send signals.", kSource, __LINE__);
    }
    for (const SharedSignalSource& memory : mSharedSampleMemories)
        if (memory.name == name && memory.signals != nullptr)
            return memory.signals.get();
    throw CException(NotFound(name), kSource, __LINE__);
}

Slots* SShared::FindSlots(const std::string& name)
{
    if (SmartComponent* component = FindComponent(name))
        return component;
    if (ISmartComponentListener* action = FindAction(name)) {
        if (auto* slots = dynamic_cast<Slots*>(action))
            return slots;
        throw CException("Action '" + name + "' can't receive signals.", kSource, __LINE__);
    }
    throw CException(NotFound(name), kSource, __LINE__);
}

Signals* SShared::FindSourceSignals(const std::string& name)
{
    if (SmartComponent* component = FindComponent(name))
        return component;
    return dynamic_cast<Signals*>(FindAction(name));
}

void SShared::ForEachComponentSlots(const std::function<void(const std::string&, Slots&)>& visit)
{
    for (const auto& [name, component] : mComponents)
        if (component != nullptr)
            visit(name, *component);
}

void SShared::ForEachActionSlots(const std::function<void(const std::string&, Slots&)>& visit)
{
    for (const auto& [name, action] : mActions)
        if (auto* slots = dynamic_cast<Slots*>(action.get()))
            visit(name, *slots);
}

void SShared::RegisterComponent(const std::string& name, SmartComponent* component)
{
    if (!mComponents.emplace(name, component).second)
        throw CException("Component " + name + " already found.", "jucequorvellib/src/DeclarativeUI/UIBuilder", 1841);
}

ISmartComponentListener* SShared::RegisterAction(const std::string& title,
                                                 std::unique_ptr<ISmartComponentListener> action)
{
    if (FindComponent(title) != nullptr)
        QUORVEL_THROW("Name already used for component " + title + ".");
    if (mActions.find(title) != mActions.end())
        QUORVEL_THROW("ComponentListener " + title + " already found.");
    ISmartComponentListener* kept = action.get();
    mActions.emplace(title, std::move(action));
    return kept;
}

Signals* SShared::FindSharedMemory(std::int64_t memoryIndex) const
{
    for (const SharedSignalSource& memory : mSharedSampleMemories)
        if (memory.memoryIndex == memoryIndex)
            return memory.signals.get();
    return nullptr;
}

void SShared::DestroyActions()
{
    // Actions unregister from their components as they go; the map must not change meanwhile.
    auto actions = std::move(mActions);
    mActions.clear();
    actions.clear();
}

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
