#include "frame/application.h"

#include "frame/text.h"

namespace rov {

const cat::ApplicationInfo* FindApplication(const char* id) {
    for (const cat::ApplicationInfo& app : cat::kApplications) {
        if (TextEqualNoCase(id, app.id)) return &app;
    }
    return nullptr;
}

}  // namespace rov
