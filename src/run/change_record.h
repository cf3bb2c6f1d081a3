// What an entry changed on the machine, as far as its own calls show:
// rovendal-run points the loaded library's imports of the file, registry,
// window and shell functions that change something at recorders, which call
// the real function and note what it did (attributes before and after, keys
// created, values written, keys and files removed, programs and pages opened,
// windows asked to close).  A change the library makes through another
// library (the installer's own) is not seen.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace run {

// Points the library's imports at the recorders (an import the library does
// not have is a change it cannot make that way).
void RecordChanges(HMODULE library);

// What the calls since RecordChanges changed, one line each, in order.
std::vector<std::string> RecordedChanges();

}  // namespace run
