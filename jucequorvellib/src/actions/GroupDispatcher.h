#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// Gathers controls into up to four colour-coded link groups: each entry has a group parameter
// (0 none, 1 to 4) and member components. In edit mode a click on a member puts its control into
// the current group or takes it out; the members show their group by their border.
class GroupDispatcher : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Signals, public Slots
{
public:
    using Entry = std::pair<std::uint32_t, std::vector<SmartComponent*>>;

    static constexpr int kGroups = 4;
    static constexpr std::uint32_t kUngroupedColour = 0xFF5E5E62u;
    static constexpr std::uint32_t kEditColour = 0xFFFFFFFFu;
    static constexpr std::array<std::uint32_t, 5> kGroupColours{0u, 0xFF28C897u, 0xFFEC9CF9u, 0xFF46C6F5u, 0xFFFF9187u};

    // Reads a `group_dispatcher` node; throws CException on a malformed one.
    static std::unique_ptr<GroupDispatcher> Create(const void* node, const std::string& title,
                                                   DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    GroupDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& ids, std::vector<Entry> entries);
    ~GroupDispatcher() override;

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;
    void OnParamChanged(std::uint32_t id) override;

    void RefreshMembers();
    void RefreshEmptyness();
    void ClearGroup(int group);

    int GetCurrentGroup() const { return mCurrentGroup; }
    bool IsEditMode() const { return mEditMode; }

private:
    int GroupOf(std::uint32_t id) const;
    void ApplyLook(SmartComponent& member, int group) const;

    std::vector<Entry> mEntries;
    std::array<int, kGroups + 1> mCounters{};
    int mCurrentGroup = 0;
    bool mEditMode = false;
    boost::signals2::signal<void(int, int)> mGroupChanged;
    boost::signals2::signal<void(int)> mSelectGroup;
    boost::signals2::signal<void(int)> mGroupIsEmpty;
    boost::signals2::signal<void(int)> mGroupIsNonEmpty;
};

} // namespace Quorvel::JuceQuorvelLib
