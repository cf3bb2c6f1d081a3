// Installer properties over fixed buffers.
//
// ReadProperty owns the MsiGetPropertyA contract: it is true only when the whole
// value fit into capacity characters (terminator included). A value that does not
// fit, or a failed read, is reported as false with an empty buffer, which the
// entries treat like an absent property.
#pragma once

#include "platform/installer.h"

namespace rov {

bool ReadProperty(plat::InstallerHandle session, const char* name, char* buffer, uint32_t capacity);

// Write a finding. The installer's answer is not examined: a failed write is ignored.
void WriteProperty(plat::InstallerHandle session, const char* name, const char* value);

// Remove a property (set it with no value).
void RemoveProperty(plat::InstallerHandle session, const char* name);

}  // namespace rov
