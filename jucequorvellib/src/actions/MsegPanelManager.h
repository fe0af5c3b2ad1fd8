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

// Shows, for the envelope a selector parameter chooses, its normal or its MSEG panel (and the
// matching preset component) as the envelope's MSEG parameter says.
class MsegPanelManager : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    static constexpr std::size_t kPanels = 2;

    // Reads an `msegpanelmanager` node; throws CException on a malformed one.
    static std::unique_ptr<MsegPanelManager> Create(const void* node, const std::string& title,
                                                    DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    MsegPanelManager(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::uint32_t>& ids, int envelopes);

    void OnParamChanged(std::uint32_t id) override;
    void onAllGUILoaded() override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    bool IsMsegShown() const { return mMsegShown; }

private:
    std::vector<std::uint32_t> mParams;
    int mEnvelopes;
    int mShownEnvelope = 0;
    bool mMsegShown = false;
    std::vector<SmartComponent*> mPanels;
    std::vector<SmartComponent*> mPresets;
};

} // namespace Quorvel::JuceQuorvelLib
