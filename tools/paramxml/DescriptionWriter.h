#pragma once

#include "tools/paramxml/EngineParameterReader.h"
#include "tools/paramxml/ParamOverlay.h"

#include <string>
#include <vector>

namespace Quorvel::tools {

// One parameter of the description: its overlay entry and, unless it is a plug-in parameter
// that the engine does not have, the engine record it is bound to by name.
struct DescribedParameter
{
    std::string mName;
    const OverlayEntry* mEntry = nullptr;
    const EngineParameter* mEngine = nullptr;
};

struct DescriptionPlan
{
    std::vector<DescribedParameter> mHost;     // in host-id order: automatable ones first
    std::vector<DescribedParameter> mInternal; // in declaration order
};

// Matches the overlay against the engine: every engine parameter must be declared exactly once
// (host or internal) or omitted on purpose; every declared name must exist in the engine unless
// the entry says otherwise; the host tree must hold "VST3_CtrlAllSoundsOff" and
// "VST3_CtrlAllNotesOff". Throws CException listing what does not match.
DescriptionPlan PlanDescription(const EngineDescription& engine, const ParamOverlay& overlay);

// The processor contents file: one processor element and the vst and internal trees.
// `overlayName` is only quoted in the header comment. Deterministic: the same inputs give the
// same bytes.
std::string WriteDescription(const EngineDescription& engine, const ParamOverlay& overlay,
                             const std::string& overlayName);

} // namespace Quorvel::tools
