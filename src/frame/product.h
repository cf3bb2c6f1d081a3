// The installed rule shared by the detection entries.
#pragma once

#include "frame/catalogue.h"

namespace rov {

// A product counts as installed when the installer reports state 5 (installed
// for this user) or 2 (installed for another user); advertised (1), unknown (-1),
// invalid (-2) and any other state do not count.
bool IsProductInstalled(const char* product_code);

inline bool IsInstalled(cat::Product product) { return IsProductInstalled(cat::kProductCode[product]); }

}  // namespace rov
