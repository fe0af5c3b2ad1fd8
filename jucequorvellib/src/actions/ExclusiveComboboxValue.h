#pragma once

#include "jucequorvellib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

namespace DeclarativeUI {
class BuildContext;
}
class IActionLookup;
class Combobox;

// Keeps several discrete parameters from taking the same item: the item one parameter chose is
// disabled in the lists of the combo boxes, unless it is declared shareable. It only marks list
// items; it never writes a parameter.
class ExclusiveComboboxValue : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    // Reads an `exclusive_combobox` node; throws CException on a malformed one.
    static std::unique_ptr<ExclusiveComboboxValue> Create(const void* node, const std::string& title,
                                                          DeclarativeUI::BuildContext& context, IActionLookup& lookup);

    ExclusiveComboboxValue(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::uint32_t>& ids);
    ~ExclusiveComboboxValue() override;

    void OnParamChanged(std::uint32_t id) override;
    void onSmartComponentDestroyed(SmartComponent* component) override;

    void AddCombobox(Combobox* combobox);
    const std::set<int>& GetNonExclusiveValues() const { return mNonExclusiveValues; }

private:
    std::map<std::uint32_t, int> mLastIndexByParam;
    std::vector<Combobox*> mComboboxes;
    std::set<int> mNonExclusiveValues;
};

} // namespace Quorvel::JuceQuorvelLib
