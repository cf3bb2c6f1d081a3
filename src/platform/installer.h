// The running installation, as a custom action sees it (msi.dll).
//
// Contract the callers rely on, as Windows Installer gives it:
// - GetProperty: *count is the buffer size in characters, terminator included.
//   0: the buffer holds the whole value, zero-terminated (an unset property reads
//   as ""). kErrMoreData: the value did not fit; the buffer holds nothing usable
//   and *count is the value's length. Any other result: no value.
// - SetProperty: value nullptr (or "") removes the property. The result is the
//   installer's, and callers ignore it.
// - ProductState / FeatureState: the installer's signed INSTALLSTATE: 5 default,
//   3 local, 4 source, 2 absent (another user), 1 advertised, -1 unknown,
//   -2 invalid argument (a malformed code).
// - FileVersionText: *count in characters as for GetProperty; 0 gives the dotted
//   decimal file version of the file.
#pragma once

#include "platform/types.h"

namespace plat {

const int32_t kStateInvalidArg = -2;
const int32_t kStateUnknown = -1;
const int32_t kStateAdvertised = 1;
const int32_t kStateAbsent = 2;
const int32_t kStateLocal = 3;
const int32_t kStateSource = 4;
const int32_t kStateDefault = 5;

uint32_t GetProperty(InstallerHandle session, const char* name, char* buffer, uint32_t* count);
uint32_t SetProperty(InstallerHandle session, const char* name, const char* value);
int32_t ProductState(const char* product_code);
int32_t FeatureState(const char* product_code, const char* feature);
uint32_t FileVersionText(const char* path, char* buffer, uint32_t* count);

}  // namespace plat
