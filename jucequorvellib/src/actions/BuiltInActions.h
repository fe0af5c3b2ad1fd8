#pragma once

namespace Quorvel::JuceQuorvelLib {

// Registers the actions of this library with the builder's actions node, by tag. Idempotent and
// thread-safe; the editor calls it before its first build (static registration would be dropped by
// the linker from a static library).
void RegisterBuiltInActions();

} // namespace Quorvel::JuceQuorvelLib
