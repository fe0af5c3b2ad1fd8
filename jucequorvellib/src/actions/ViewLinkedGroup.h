#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Links the values of parameters in numbered groups: when one changes, every other parameter of
// its (non-zero) group takes the same value ("copy") or moves by the same amount ("offset"). A
// slot or a held modifier key suspends the linking.
class ViewLinkedGroup : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Slots
{
public:
    enum class Mode
    {
        Copy = 0,
        Offset = 1,
    };
    enum class SuspendKey
    {
        None = 0,
        Alt = 1,
        CtrlCmd = 2,
        Shift = 3,
    };

    // Reads a `view_linked_group` node.
    static std::unique_ptr<ViewLinkedGroup> Create(const void* node, const std::string& title,
                                                   DeclarativeUI::BuildContext& context);

    ViewLinkedGroup(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::uint32_t>& ids);

    void OnParamChanged(std::uint32_t id) override;

    void SetMode(Mode mode);
    void SetSuspendKey(SuspendKey key) { mSuspendKey = key; }
    // The modifier keys held now (the kit's current modifiers unless a test says otherwise).
    void SetModifierSource(std::function<juce::ModifierKeys()> source) { mModifiers = std::move(source); }
    const std::vector<std::pair<std::uint32_t, int>>& GetLinks() const { return mLinks; }

private:
    bool IsSuspendKeyHeld() const;

    std::vector<std::pair<std::uint32_t, int>> mLinks;
    Mode mMode = Mode::Copy;
    std::vector<std::pair<std::uint32_t, float>> mLastValues;
    SuspendKey mSuspendKey = SuspendKey::None;
    bool mSuspended = false;
    bool mUpdating = false;
    std::function<juce::ModifierKeys()> mModifiers = [] { return juce::ModifierKeys::currentModifiers; };
};

} // namespace Quorvel::JuceQuorvelLib
