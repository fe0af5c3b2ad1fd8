#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Quorvel::WrapperLib {

// Which application loaded the plug-in, told from the running executable's path and name. A few
// behaviours (editor resizing, state reading, controller-keyboard conversions) depend on it.
inline constexpr std::uint32_t kHostCodeCount = 48;
inline constexpr std::uint32_t kUnknownHost = 0;
inline constexpr std::uint32_t kStandaloneHost = 9;

// True when `needle` occurs in `haystack`, letter case ignored (each character folded to upper
// case by the global locale's character facet, then compared as bytes).
bool ContainsIgnoreCase(std::string_view haystack, std::string_view needle);

// The host code (0 to 47) of an executable path. Inside the system's out-of-process Audio Unit
// service the bundle name stands for both path and name.
std::uint32_t DetectHostApplication(const std::string& executablePath, const std::string& bundleName = {});
// The host code of this process (0 when the executable path cannot be read). Not cached.
std::uint32_t DetectHostApplication();

// The display name of a host code ("Unknown Host" for codes past the table).
std::string_view GetHostDisplayName(std::uint32_t code);
// What the controller records and hands to the contents loader: the display name, or for an
// unknown host the executable's file name.
std::string GetDetectedHostName(std::uint32_t code, const std::string& executablePath);
// The host category (0 to 11) the controller keeps for a host code.
std::uint32_t GetHostCategory(std::uint32_t code);

} // namespace Quorvel::WrapperLib
