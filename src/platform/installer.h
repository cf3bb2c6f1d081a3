// The running installation, as a custom action sees it (msi.dll); each function
// behaves as Windows Installer gives it.
#pragma once

#include "platform/types.h"

namespace plat {

/// The installer's signed INSTALLSTATE, as ProductState and FeatureState give it:
/// 5 default, 3 local, 4 source, 2 absent (another user), 1 advertised, -1 unknown,
/// -2 invalid argument (a malformed code).
const int32_t kStateInvalidArg = -2;
const int32_t kStateUnknown = -1;
const int32_t kStateAdvertised = 1;
const int32_t kStateAbsent = 2;
const int32_t kStateLocal = 3;
const int32_t kStateSource = 4;
const int32_t kStateDefault = 5;

/// *count is the buffer size in characters, terminator included. 0: the buffer
/// holds the whole value, zero-terminated (an unset property reads as "").
/// kErrMoreData: the value did not fit; the buffer holds nothing usable and *count
/// is the value's length. Any other result: no value.
uint32_t GetProperty(InstallerHandle session, const char* name, char* buffer, uint32_t* count);

/// Value nullptr (or "") removes the property. The result is the installer's, and
/// callers ignore it.
uint32_t SetProperty(InstallerHandle session, const char* name, const char* value);

/// The installer's INSTALLSTATE (the kState values above).
int32_t ProductState(const char* product_code);
int32_t FeatureState(const char* product_code, const char* feature);

/// *count in characters as for GetProperty; 0 gives the dotted decimal file version
/// of the file.
uint32_t FileVersionText(const char* path, char* buffer, uint32_t* count);

}  // namespace plat
