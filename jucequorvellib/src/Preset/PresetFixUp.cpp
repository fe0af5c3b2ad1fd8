#include "jucequorvellib/src/Preset/PresetFixUp.h"

#include "jucequorvellib/src/Preset/InstrumentMigrations.h"
#include "jucequorvellib/src/Preset/InstrumentRegistry.h"
#include "jucequorvellib/src/Preset/LegacyTaxonomy.h"
#include "jucequorvellib/src/Preset/PresetLog.h"

#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

// The product whose presets carry no part data.
constexpr uint32_t kPartlessInstrumentId = 58;

void ClearPartlessParts(PresetData& preset)
{
    const PresetDataId& main = preset.mId;
    if (main.mInstrumentId == kPartlessInstrumentId && main.mMode == PresetDataId::eMode_Single)
    {
        preset.mNestedSlotIds.clear();
        preset.mSlotIds.clear();
        return;
    }
    if (main.mInstrumentId != kPlexaroInstrumentId || main.mMode != PresetDataId::eMode_Multi
        || preset.mSlotIds.size() < 2 || preset.mNestedSlotIds.size() < 2)
        return;
    for (size_t part = 0; part < 2; ++part)
    {
        if (preset.mSlotIds[part].mInstrumentId == kPartlessInstrumentId)
            preset.mNestedSlotIds[part].clear();
    }
}

} // namespace

bool PresetData::FixUpAfterLoad(PresetData& preset)
{
    ConvertLegacyTaxonomy(preset.mId);
    ApplyInstrumentMigrations(preset, 0);
    for (auto& part : preset.mSlotIds)
        ConvertLegacyTaxonomy(part);
    ClearPartlessParts(preset);
    for (unsigned k = 1; k <= preset.mSlotIds.size(); ++k)
        ApplyInstrumentMigrations(preset, k);
    return true;
}

bool ArePresetsEqual(const PresetData& a, const PresetData& b)
{
    if (a.mId != b.mId)
        return false;
    if (a.mParameters.size() != b.mParameters.size())
        return false;
    for (auto ia = a.mParameters.begin(), ib = b.mParameters.begin(); ia != a.mParameters.end(); ++ia, ++ib)
    {
        // Written as "not below" so that a NaN on either side counts as a difference.
        if (ia->first != ib->first || !(std::fabs(ia->second - ib->second) < kPresetValueTolerance))
        {
            PresetLog::Plain(CLog::kInfo, "Preset are different ", ia->first, " : ", ia->second, " =/= ", ib->first,
                             " : ", ib->second);
            return false;
        }
    }
    return a.mData == b.mData && a.mSlotIds == b.mSlotIds && a.mNestedSlotIds == b.mNestedSlotIds;
}

} // namespace Quorvel::JuceQuorvelLib
