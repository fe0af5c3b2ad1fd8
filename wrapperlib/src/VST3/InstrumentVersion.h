#pragma once

namespace Quorvel::WrapperLib {

// The product version of this build. The parameter description generated for it carries the same
// text ("instrument_version_generated", written by harlowe-paramxml from the overlay); the
// controller tells the user when its resources come from another release.
inline constexpr const char* kInstrumentVersion = "1.0.5.6366";

} // namespace Quorvel::WrapperLib
