#include "platform/win32/reparse_path.h"

#include "platform/text.h"

namespace plat {

namespace {

// Room for a link's folder and a relative name before "." and ".." go.
const uint32_t kWorkCapacity = 2 * kMaxPath;

uint32_t CharLength(const char* p) { return (IsLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0') ? 2 : 1; }

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// prefix is ASCII; the object manager's names are compared without case.
bool StartsWith(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix) {
        if (Fold(*text) != Fold(*prefix)) return false;
    }
    return true;
}

// The length of one name: up to the next backslash that is a character of its own.
uint32_t NameLength(const char* p) {
    const char* start = p;
    while (*p != '\0' && *p != '\\') p += CharLength(p);
    return static_cast<uint32_t>(p - start);
}

// The length of the root of a full DOS path: 2 for "X:" before a backslash,
// or that of "\\server\share" (both named, before a backslash or the end); 0
// for anything else. "\\?\" and "\\.\" name no server.
uint32_t RootLength(const char* path) {
    char drive = Fold(path[0]);
    if (drive >= 'A' && drive <= 'Z' && path[1] == ':' && path[2] == '\\') return 2;
    if (path[0] != '\\' || path[1] != '\\') return 0;
    uint32_t server = NameLength(path + 2);
    if (server == 0 || path[2 + server] != '\\') return 0;
    if (server == 1 && (path[2] == '?' || path[2] == '.')) return 0;
    uint32_t share = NameLength(path + 3 + server);
    if (share == 0) return 0;
    return 3 + server + share;
}

class Builder {
public:
    Builder(char* text, uint32_t capacity) : text_(text), capacity_(capacity) { text_[0] = '\0'; }
    bool Add(const char* piece, uint32_t length) {
        if (used_ + length + 1 > capacity_) return false;
        for (uint32_t i = 0; i < length; ++i) text_[used_ + i] = piece[i];
        used_ += length;
        text_[used_] = '\0';
        return true;
    }
    bool Add(const char* piece) {
        uint32_t length = 0;
        while (piece[length] != '\0') ++length;
        return Add(piece, length);
    }
    // Back to the last backslash at or after keep, which stays out of reach.
    void DropLastName(uint32_t keep) {
        uint32_t cut = keep;
        for (uint32_t i = 0; i < used_; i += CharLength(text_ + i)) {
            if (text_[i] == '\\' && i >= keep) cut = i;
        }
        used_ = cut;
        text_[used_] = '\0';
    }
    uint32_t used() const { return used_; }

private:
    char* text_;
    uint32_t capacity_;
    uint32_t used_ = 0;
};

// The folder part of link_path, without its last backslash: "C:\a\b" gives "C:\a",
// "C:\a" gives "C:". False when link_path is not a full DOS path.
bool AddLinkFolder(Builder* out, const char* link_path) {
    uint32_t root = RootLength(link_path);
    if (root == 0) return false;
    uint32_t cut = root;
    for (uint32_t i = root; link_path[i] != '\0'; i += CharLength(link_path + i)) {
        if (link_path[i] == '\\') cut = i;
    }
    return out->Add(link_path, cut);
}

// out (holding the root already) gets each name of whole after its root: "."
// and empty names left out, ".." taking the name before it away (never the root).
bool AddResolvedNames(Builder* out, const char* whole, uint32_t root) {
    for (const char* p = whole + root; *p != '\0';) {
        if (*p == '\\') {
            ++p;
            continue;
        }
        uint32_t length = NameLength(p);
        if (length == 2 && p[0] == '.' && p[1] == '.') {
            out->DropLastName(root);
        } else if (!(length == 1 && p[0] == '.')) {
            if (!out->Add("\\") || !out->Add(p, length)) return false;
        }
        p += length;
    }
    return out->used() != root || out->Add("\\");
}

}  // namespace

bool ReparseDosPath(const char* substitute, bool relative, const char* link_path, char* target, uint32_t capacity) {
    char whole[kWorkCapacity];
    Builder joined(whole, sizeof(whole));
    if (!relative) {
        // The NT name of a DOS path: "\??\" then "C:\..." or "UNC\server\share...".
        if (!StartsWith(substitute, "\\??\\")) return false;
        const char* rest = substitute + 4;
        bool unc = StartsWith(rest, "UNC\\");
        if (!(unc ? joined.Add("\\\\") && joined.Add(rest + 4) : joined.Add(rest))) return false;
    } else {
        // A name with a drive or a stream has no place in a relative link.
        for (const char* p = substitute; *p != '\0'; p += CharLength(p)) {
            if (*p == ':') return false;
        }
        if (substitute[0] == '\\') {
            // From the root of the link's drive or share.
            uint32_t root = RootLength(link_path);
            if (root == 0 || !joined.Add(link_path, root) || !joined.Add(substitute)) return false;
        } else if (!AddLinkFolder(&joined, link_path) || !joined.Add("\\") || !joined.Add(substitute)) {
            return false;
        }
    }

    uint32_t root = RootLength(whole);
    if (capacity == 0) return false;
    Builder out(target, capacity);
    if (root == 0 || !out.Add(whole, root) || !AddResolvedNames(&out, whole, root)) {
        target[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace plat
