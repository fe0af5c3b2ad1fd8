#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"
#include "jucequorvellib/src/DeclarativeUI/core/Signals.h"
#include "jucequorvellib/src/actions/core/ParamCopyBuffer.h"

#include <memory>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}

// Copies and pastes the settings of identical runs of parameters (items: envelopes, effect
// slots), lying at a fixed distance in the id space. Selector parameters (one per item) choose
// what "Copy" takes, a destination parameter where "Paste" writes; a paste can be one undo step.
class ParamCopier : public DeclarativeUI::IViewControlled, public ISmartComponentListener, public Signals, public Slots
{
public:
    struct Settings
    {
        int selectorCount = 0;
        int itemSize = 0;
        bool isData = false;
        bool reset = false;
        bool pasteInSelected = false;
        bool notEmpty = false;
        std::string transactionName;
    };

    // Reads a `param_copier` node; throws CException on a malformed one.
    static std::unique_ptr<ParamCopier> Create(const void* node, const std::string& title,
                                               DeclarativeUI::BuildContext& context);

    // `ids`: the selectors, the items' parameters item after item, the destination.
    ParamCopier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<std::uint32_t>& ids, const Settings& settings);

    void OnParamChanged(std::uint32_t) override {}

    // Appends item `item`'s parameters to the buffer; an item outside the items copies nothing.
    void CopyAtIndex(int item, bool asReset, bool finalSignal);
    // Writes the buffer into the items from `start` on (or into the selected ones).
    void PasteItems(int start, bool finalSignal);

    const std::vector<std::uint32_t>& GetParamIds() const { return mParamIds; }
    const ActionLogic::ParamCopyBuffer& GetBuffer() const { return mBuffer; }

private:
    void Copy(bool asReset);
    void Paste();
    int DestinationStep() const;
    bool IsSelected(int item) const;

    Settings mSettings;
    std::vector<std::uint32_t> mParamIds;
    ActionLogic::ParamCopyBuffer mBuffer;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    boost::signals2::signal<void(int)> mCopySignal;
    boost::signals2::signal<void(int)> mPasteSignal;
    boost::signals2::signal<void()> mCopySignalVoid;
    boost::signals2::signal<void()> mPasteSignalVoid;
};

} // namespace Quorvel::JuceQuorvelLib
