#pragma once

namespace Quorvel::JuceQuorvelLib {

// What moving a voice into a new group asks of the preset manager: the current slot, the
// preset-loading bracket around the copy, and the copy of one voice group's settings into
// another for a slot of the current preset.
class GroupSettingsCopier
{
public:
    virtual ~GroupSettingsCopier() = default;

    virtual int GetCurrentSlot() const = 0;
    virtual void SetPresetLoading(bool loading, int slot) = 0;
    // Marks the kind of the parameter changes that follow (a group copy).
    virtual void SetChangeKind() = 0;
    // Complete when it returns; false when nothing was copied.
    virtual bool CopyGroupSettings(int sourceGroup, int destinationGroup, int slot) = 0;
};

} // namespace Quorvel::JuceQuorvelLib
