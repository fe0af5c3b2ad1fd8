#pragma once

#include <string>

namespace Quorvel::Platform {

// What the module's entry and exit functions do, kept apart from the exported C functions so that
// tests can drive them. Hosts may enter a module several times (one per loader); only the first
// entry does the set-up and only the last exit undoes it.

// Counts one entry; the first records the module's path (from the loader's handle, or the file
// holding this code when the handle tells nothing). Always true.
bool EnterModule(void* sharedLibraryHandle);
// Counts one exit; false when there was no entry to match.
bool ExitModule();
// Entries not yet matched by an exit.
int GetModuleEntryCount();
// The module's file as recorded by the first entry; empty before it.
std::string GetEnteredModulePath();

} // namespace Quorvel::Platform
