// Reading an installer property whole, for host programs (not the library,
// which reads into fixed buffers): the MsiGetPropertyA count dance once.
#pragma once

#include <windows.h>
#include <msi.h>
#include <msiquery.h>

#include <string>
#include <vector>

namespace rov {

// The property's whole value in *value; false when the installer gives none.
inline bool ReadWholeProperty(MSIHANDLE session, const std::string& name, std::string* value) {
    std::vector<char> buf(256);
    DWORD n = static_cast<DWORD>(buf.size());
    UINT rc = MsiGetPropertyA(session, name.c_str(), buf.data(), &n);
    if (rc == ERROR_MORE_DATA) {
        buf.resize(n + 1);
        n = static_cast<DWORD>(buf.size());
        rc = MsiGetPropertyA(session, name.c_str(), buf.data(), &n);
    }
    if (rc != ERROR_SUCCESS) return false;
    value->assign(buf.data());
    return true;
}

}  // namespace rov
