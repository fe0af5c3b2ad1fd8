#pragma once

namespace Quorvel::JuceQuorvelLib {

// Registers the popups and dialogs of this library with the component factory, by tag
// ("message-popup", "progressbar-popup", "text-input-popup", "dialog", "okcanceldialog").
// Idempotent; the editor calls it before its first build (static registration would be dropped
// by the linker from a static library).
void RegisterDialogComponents();

} // namespace Quorvel::JuceQuorvelLib
