// The application a package names in QKAPPLICATION.
#pragma once

#include "frame/catalogue.h"

namespace rov {

// The catalogue's row for an application identifier, compared without regard to
// letter case; nullptr for any other text.
const cat::ApplicationInfo* FindApplication(const char* id);

}  // namespace rov
