#pragma once

#include "jucequorvellib/src/DeclarativeUI/ActionLookup.h"
#include "jucequorvellib/src/DeclarativeUI/core/BuildContext.h"
#include "jucequorvellib/src/DeclarativeUI/core/ConnectionNodes.h"
#include "jucequorvellib/src/DeclarativeUI/core/GuiSizesAndSkins.h"

#include <tsl/robin_map.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {
class ISmartComponentListener;
class SmartComponent;
} // namespace Quorvel::JuceQuorvelLib

namespace Quorvel::JuceQuorvelLib::DeclarativeUI {

class MessageManagerControlled;
class ParamTooltipManager;
class TextTooltipManager;

// The build context of the editor: the description language's context plus what a build
// produces and creators look up (the components by name, the actions it owns, the shared sample
// memories), the GUI sizes and skins, and the host data. Message thread only.
class SShared : public BuildContext, public ConnectionTargets, public IActionLookup
{
public:
    // The host application as the plug-in controller identifies it.
    using Host = std::int32_t;

    // A named object of the shared components that sends signals (the sample memories).
    struct SharedSignalSource
    {
        std::string name;
        std::unique_ptr<Signals> signals;
        // Viewers choose their memory by this index ("memory-index").
        std::int64_t memoryIndex = 0;
    };

    SShared();
    ~SShared() override;
    SShared(const SShared&) = delete;
    SShared& operator=(const SShared&) = delete;

    // A component's registries, else an action's; the shared sample memories send too. Unknown
    // names, and actions without the needed side, throw.
    Signals* FindSignals(const std::string& name) override;
    Slots* FindSlots(const std::string& name) override;

    // ConnectionTargets
    Signals* FindSourceSignals(const std::string& name) override;
    void ForEachComponentSlots(const std::function<void(const std::string&, Slots&)>& visit) override;
    void ForEachActionSlots(const std::function<void(const std::string&, Slots&)>& visit) override;
    int GetSlotIndex() const override { return mSlotIndex; }

    // The registered component of that name; null when none.
    SmartComponent* FindComponent(const std::string& name) const;

    // IActionLookup: what action creators look up while the actions node is read.
    SmartComponent* FindComponent(const std::string& name) override;
    bool FindActionSlots(const std::string& name, Slots*& slots) override;
    ISmartComponentListener* FindAction(const std::string& name) const override;
    SmartComponent* GetRootComponent() const override { return mRootComponent; }
    // Registers a component; a name already registered throws "Component <name> already found.".
    void RegisterComponent(const std::string& name, SmartComponent* component);
    // Takes an action; a title used by a component or an action throws.
    ISmartComponentListener* RegisterAction(const std::string& title, std::unique_ptr<ISmartComponentListener> action);
    // Destroys every action (before the components they listen to go).
    void DestroyActions();
    // The first shared sample memory of that index; null when none.
    Signals* FindSharedMemory(std::int64_t memoryIndex) const;

    tsl::robin_map<std::string, SmartComponent*> mComponents;
    tsl::robin_map<std::string, std::unique_ptr<ISmartComponentListener>> mActions;
    std::vector<SharedSignalSource> mSharedSampleMemories;
    // The shared components of this build that widgets reach (owned by the builder; null when the
    // description declares none).
    MessageManagerControlled* mMessageManager = nullptr;
    ParamTooltipManager* mParamTooltipManager = nullptr;
    TextTooltipManager* mTextTooltipManager = nullptr;

    std::vector<ResolutionRecord> mResolutions;
    float mGuiScale = 1.0F;
    std::vector<SkinRecord> mSkinRecords;
    std::string mResourcesFolder;
    SmartComponent* mRootComponent = nullptr;
    bool mRecordUsedComponents = false;
    std::set<std::string> mUsedComponents;
    bool mNksHost = false;
    bool mStandalone = false;
    Host mHost = 0;
};

} // namespace Quorvel::JuceQuorvelLib::DeclarativeUI
