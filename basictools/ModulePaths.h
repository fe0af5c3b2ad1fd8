#pragma once

#include <string>

namespace Quorvel {

// Absolute path of the file that holds this code: the plug-in's .so inside its bundle when
// compiled into the plug-in, the engine library's file when compiled into the engine, the
// program itself when linked into an executable. Every "/./" is replaced by "/". Empty (and
// "dladdr failed" on the standard error) when the loader cannot tell.
std::string GetDyLibFullPath();

// Path of the process's main executable (the host), as /proc/self/exe names it. Empty (and
// "GetHostFullPath failed" on the standard error) when it cannot be read.
std::string GetHostFullPath();

// The host application's name: the file name of its executable; empty when unknown.
std::string GetHostBundleName();

} // namespace Quorvel
