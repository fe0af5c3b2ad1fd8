#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// Shows one of three envelope tabs as a tab parameter says; in synced mode the third tab has a
// free and a synced variant (components 2 and 3), chosen by a second parameter.
class EnvelopeTabbedGroup : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    static constexpr std::size_t kMaxComponents = 4;

    // Reads an `env_tabbed_group` node; throws CException on a malformed one.
    static std::unique_ptr<EnvelopeTabbedGroup> Create(const void* node, const std::string& title,
                                                       DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    EnvelopeTabbedGroup(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::uint32_t>& ids, bool syncedMode);

    void OnParamChanged(std::uint32_t id) override;
    void onAllGUILoaded() override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    int GetShownTab() const { return mShownTab; }

private:
    void Show(std::size_t index, bool open);

    std::vector<std::uint32_t> mParams;
    bool mSyncedMode;
    bool mSynced = false;
    int mShownTab = 0;
    std::vector<SmartComponent*> mComponents;
};

} // namespace Quorvel::JuceQuorvelLib
