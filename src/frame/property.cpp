#include "frame/property.h"

namespace rov {

bool ReadProperty(plat::InstallerHandle session, const char* name, char* buffer, uint32_t capacity) {
    if (capacity == 0) return false;
    uint32_t count = capacity;
    if (plat::GetProperty(session, name, buffer, &count) != plat::kErrSuccess || count >= capacity) {
        buffer[0] = '\0';
        return false;
    }
    buffer[count] = '\0';
    return true;
}

void WriteProperty(plat::InstallerHandle session, const char* name, const char* value) {
    plat::SetProperty(session, name, value);
}

void RemoveProperty(plat::InstallerHandle session, const char* name) {
    plat::SetProperty(session, name, nullptr);
}

}  // namespace rov
