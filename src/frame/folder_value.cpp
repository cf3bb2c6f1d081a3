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

unsigned VolumeRootLength(const char* path) {
    if (path == nullptr) return 0;
    if (IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') return 3;
    if (path[0] != '\\' || path[1] != '\\') return 0;
    const char* p = path + 2;
    const char* server = p;
    unsigned server_length = SkipName(&p);
    if (server_length == 0 || *p != '\\') return 0;
    if (server_length == 1 && (server[0] == '?' || server[0] == '.')) return 0;
    ++p;
    if (SkipName(&p) == 0) return 0;
    if (*p == '\\') ++p;
    return static_cast<unsigned>(p - path);
}

bool IsAbsoluteFolder(const char* folder) {
    unsigned root = VolumeRootLength(folder);
    if (root == 0) return false;
    // A slash is never a trail byte, so a byte test finds every one.
    for (const char* c = folder; *c != '\0'; ++c) {
        if (*c == '/') return false;
    }
    for (const char* p = folder + root; *p != '\0';) {
        const char* name = p;
        unsigned length = SkipName(&p);
        if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) return false;
        if (*p == '\\') ++p;
    }
    return true;
}

bool IsAppendableFolder(const char* folder) {
    if (!IsAbsoluteFolder(folder)) return false;
    const char* last = TextFindLast(folder, '\\');
    return last != nullptr && last[1] == '\0';
}

}  // namespace rov
