#include "frame/folder_value.h"

#include "frame/text.h"
#include "platform/text.h"

namespace rov {

namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Moves past one name of a UNC path: the characters up to the next backslash
// that is a character of its own (a trail byte is never one). Returns the
// name's length in bytes.
unsigned SkipName(const char** p) {
    const char* start = *p;
    while (**p != '\0' && **p != '\\') {
        bool pair = plat::IsLeadByte(static_cast<unsigned char>(**p)) && (*p)[1] != '\0';
        *p += pair ? 2 : 1;
    }
    return static_cast<unsigned>(*p - start);
}

}  // namespace

bool IsAbsoluteFolder(const char* folder) {
    if (folder == nullptr) return false;
    if (IsDriveLetter(folder[0]) && folder[1] == ':' && folder[2] == '\\') return true;
    if (folder[0] != '\\' || folder[1] != '\\') return false;
    const char* p = folder + 2;
    const char* server = p;
    unsigned server_length = SkipName(&p);
    if (server_length == 0 || *p != '\\') return false;
    if (server_length == 1 && (server[0] == '?' || server[0] == '.')) return false;
    ++p;
    if (SkipName(&p) == 0) return false;
    return *p == '\\' || *p == '\0';
}

bool IsAppendableFolder(const char* folder) {
    if (!IsAbsoluteFolder(folder)) return false;
    const char* last = TextFindLast(folder, '\\');
    return last != nullptr && last[1] == '\0';
}

}  // namespace rov
