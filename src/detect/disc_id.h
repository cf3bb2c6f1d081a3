// Disc identification: the marker-file name rule, shared by _ReadDiscId@4 and
// its tests.
#pragma once

#include "platform/types.h"

namespace rov {

// The disc identifier a marker file's name gives: the name cut at its last "."
// and upper-cased, both walking the text by character of the ANSI code page
// (a name without a dot is taken whole; double-byte characters stay as they
// are). False, with id empty, when it does not fit into capacity.
bool DiscIdFromMarker(const char* file_name, char* id, uint32_t capacity);

}  // namespace rov
