#pragma once

#include "basictools/CLog.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"
#include "jucequorvellib/src/DeclarativeUI/core/IViewControlled.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Quorvel::JuceQuorvelLib {

// A combo box over one discrete parameter: the table from display index to parameter item, the
// current display index and one disabled flag per item, which other objects set to keep an item
// from being chosen (the current selection stays enabled).
class Combobox : public SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    Combobox(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator = nullptr,
             const std::vector<std::uint32_t>& ids = {})
        : SmartComponent(name), IViewControlled(generator, ids, nullptr)
    {
        if (HasController())
            mDisabledItems.assign(static_cast<std::size_t>(std::max(0, GetParamItemCount(DeclarativeUI::kNoParamId))),
                                  false);
    }

    void OnParamChanged(std::uint32_t) override { repaint(); }

    std::vector<bool>& GetDisabledItems() { return mDisabledItems; }
    const std::vector<bool>& GetDisabledItems() const { return mDisabledItems; }
    // Whether the drop-down list offers item `index`: the current selection always.
    bool IsItemEnabled(int index, int selected) const
    {
        return index == selected || index < 0 || static_cast<std::size_t>(index) >= mDisabledItems.size() ||
               !mDisabledItems[static_cast<std::size_t>(index)];
    }

    const std::vector<int>& GetDisplayTable() const { return mDisplayTable; }
    void SetDisplayTable(std::vector<int> table) { mDisplayTable = std::move(table); }
    int GetDisplayIndex() const { return mDisplayIndex; }
    void SetDisplayIndex(int index) { mDisplayIndex = index; }

    // The parameter item shown: -1 when nothing is, 0 without a table; a display index past the
    // table logs and gives -1.
    int GetParamIdxDisplayed() const
    {
        if (mDisplayIndex == -1)
            return -1;
        if (mDisplayTable.empty())
            return 0;
        if (mDisplayIndex < 0 || static_cast<std::size_t>(mDisplayIndex) >= mDisplayTable.size()) {
            CLog::Instance()->Log("parameters", CLog::kError, "Combobox::UpdateTextValue failed - invalid mDisplayValue");
            return -1;
        }
        return mDisplayTable[static_cast<std::size_t>(mDisplayIndex)];
    }

private:
    std::vector<bool> mDisabledItems;
    std::vector<int> mDisplayTable;
    int mDisplayIndex = -1;
};

} // namespace Quorvel::JuceQuorvelLib
