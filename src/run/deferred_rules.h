// What a custom action sees when the installer runs it from the installation
// script: rovendal-run points the loaded library's binding of the installer's
// property calls (its GetProcAddress import: msi.dll is bound per call) and
// its message boxes at stand-ins.  Every property read is noted; when run
// deferred, only CustomActionData, ProductCode and UserSID give a value (any
// other reads as empty, as the installer answers a deferred action), every
// property write is refused and every message box is refused, each noted.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "host/entry_info.h"

namespace run {

// The three properties a deferred action can read.
bool ReadableDeferred(const std::string& name);

// Points the library's installer and message-box calls at the stand-ins.
void WatchInstallerCalls(HMODULE library, bool deferred);

// Properties the entry asked for, in first-read order.
const std::vector<std::string>& PropertiesRead();

// What was refused, one line each ("set NAME = \"value\"", "message box ...").
const std::vector<std::string>& Refused();

// Whether the entry took data as its own, from the data given and what it read:
// "its own, taken: NAME = "value"; ...", "not its own (...)...", or why data
// that names the entry gives no value, or that it never asked for the data.
// Empty when no data was given and none read.
std::string DataVerdict(const rov::EntryInfo& e, const std::string& data);

}  // namespace run
