#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;

// Shows, for the envelope a selector parameter chooses, the one of three editing panels that
// the envelope's own panel parameter chooses, and closes the two others.
class EnvelopePanelManager : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    static constexpr std::size_t kPanels = 3;

    // Reads an `envelopepanelmanager` node; throws CException on a malformed one.
    static std::unique_ptr<EnvelopePanelManager> Create(const void* node, const std::string& title,
                                                        DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    // `ids`: the selector, then one panel parameter per envelope.
    EnvelopePanelManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::uint32_t>& ids, int envelopes);

    void OnParamChanged(std::uint32_t id) override;
    void onAllGUILoaded() override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    void AddPanel(SmartComponent& panel);
    int GetShownEnvelope() const { return mShownEnvelope; }
    int GetShownPanel() const { return mShownPanel; }

private:
    std::vector<std::uint32_t> mParams;
    int mEnvelopes;
    int mShownEnvelope = 0;
    int mShownPanel = 0;
    std::vector<SmartComponent*> mPanels;
};

// Which envelope parameter a change concerns: the selector (position 0) names the shown
// envelope's parameter; another parameter counts only while its envelope is shown. Nothing for
// an id outside the list, an envelope not shown, or a selector step past the envelopes.
std::optional<std::uint32_t> EnvelopeParameterToRead(DeclarativeUI::IViewControlled& binding,
                                                     const std::vector<std::uint32_t>& params, int envelopes,
                                                     int& shownEnvelope, std::uint32_t id);

} // namespace Quorvel::JuceQuorvelLib
