#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Keeps the polyphony within the voice budget while unison is on: with u unison voices the poly
// voices may not exceed the largest poly voice count divided by u. It lowers the poly voices,
// remembers the user's choice and gives it back when unison ends, and tells the poly voices menu
// which items to disable ("DisableItem").
class UnisonPolyConstrainer : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Signals
{
public:
    enum Param : std::size_t
    {
        kPolyMode = 0,
        kUnisonVoices = 1,
        kPolyVoices = 2,
        kUnisonSwitch = 3,
    };

    // Reads an `unisonpolyconstrainer` node; throws CException on a malformed one.
    static std::unique_ptr<UnisonPolyConstrainer> Create(const void* node, const std::string& title,
                                                         DeclarativeUI::BuildContext& context);

    UnisonPolyConstrainer(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<std::uint32_t>& ids);

    void OnParamChanged(std::uint32_t id) override;

    const std::vector<int>& GetPolyVoicesList() const { return mPolyVoicesList; }
    int GetPolyVoices() const { return mPolyVoices; }
    int GetRememberedPolyVoices() const { return mRememberedPolyVoices; }

private:
    bool IsApplyingState() const;
    void WritePolyVoices(int item);
    void Constrain();

    std::vector<std::uint32_t> mParams;
    std::vector<int> mPolyVoicesList{1, 2, 3, 4, 5, 6, 7, 8, 16, 32};
    std::vector<int> mUnisonVoicesList;
    bool mInvertPolyMode = false;
    bool mPolyOn = false;
    bool mUnisonOn = true;
    int mUnisonVoices = 1;
    int mPolyVoices = 1;
    int mRememberedPolyVoices = 1;
    bool mWaitingForPolyVoices = true;
    boost::signals2::signal<void(int, int)> mDisableItem;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
};

} // namespace Quorvel::JuceQuorvelLib
