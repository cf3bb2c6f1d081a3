// File system of the simulated machine: folders listed in creation order,
// case-insensitive names, "?" and "*" wildcards matched by character (double-byte
// characters of code page 932 whole), "." and ".." in every folder below a
// drive, paths over the path limit not found.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "sim/machine.h"

namespace plat {

struct FindObject {
    std::vector<FindEntry> entries;
    size_t next = 0;
};

namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Walks pattern and name by character of the code page, as Windows matches in
// characters: "?" takes one character (a double-byte one whole), letters match
// without regard to case, a double-byte character matches only itself.
//
// Greedy, with one resume point: on a mismatch after a "*", that "*" takes one
// more character and matching resumes behind it. An earlier "*" never needs to
// take more, so the work is bounded by pattern length times name length, however
// many "*" the pattern holds.
bool Matches(const char* pattern, const char* name) {
    const char* star = nullptr;     // just behind the last "*" seen
    const char* resume = nullptr;   // where in the name that "*" stops for now
    while (*name != '\0') {
        size_t pn = sim::CharLength(pattern);
        size_t nn = sim::CharLength(name);
        if (*pattern == '*') {
            star = ++pattern;
            resume = name;
            continue;
        }
        bool same = false;
        if (*pattern == '\0') {
            same = false;
        } else if (*pattern == '?' && pn == 1) {
            same = true;
        } else if (pn == nn) {
            same = pn == 2 ? (pattern[0] == name[0] && pattern[1] == name[1]) : Fold(*pattern) == Fold(*name);
        }
        if (same) {
            pattern += pn;
            name += nn;
        } else if (star != nullptr) {
            resume += sim::CharLength(resume);
            pattern = star;
            name = resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

// The last backslash that is a character of its own, or npos.
size_t LastSeparator(const std::string& text) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < text.size(); i += sim::CharLength(text.c_str() + i)) {
        if (text[i] == '\\' && sim::CharLength(text.c_str() + i) == 1) last = i;
    }
    return last;
}

FindEntry Entry(const std::string& name, uint32_t attributes) {
    FindEntry e{};
    e.attributes = attributes;
    std::strncpy(e.name, name.c_str(), sizeof(e.name) - 1);
    return e;
}

}  // namespace

bool FindFirst(const char* pattern, FindHandle* search, FindEntry* entry) {
    sim::Machine& m = sim::current();
    *search = nullptr;
    std::string text = pattern == nullptr ? "" : pattern;
    if (text.size() >= kMaxPath) return false;
    size_t cut = LastSeparator(text);
    if (cut == std::string::npos) return false;
    std::string folder = text.substr(0, cut);
    std::string name_pattern = text.substr(cut + 1);
    if (m.stager != nullptr) m.stager->listing(m, folder, name_pattern);
    sim::FileNode* dir = m.find_file(folder);
    if (dir == nullptr || !dir->IsDirectory() || name_pattern.empty()) return false;

    auto found = std::make_unique<FindObject>();
    bool drive_root = sim::SplitPath(folder).size() <= 1;
    if (!drive_root) {
        for (const char* dots : {".", ".."}) {
            if (Matches(name_pattern.c_str(), dots)) found->entries.push_back(Entry(dots, kAttrDirectory));
        }
    }
    for (const auto& child : dir->children) {
        if (Matches(name_pattern.c_str(), child->name.c_str())) {
            found->entries.push_back(Entry(child->name, child->attributes));
        }
    }
    if (found->entries.empty()) return false;
    *entry = found->entries[0];
    found->next = 1;
    *search = found.release();
    ++m.open_searches;
    return true;
}

bool FindNext(FindHandle search, FindEntry* entry) {
    if (search == nullptr || search->next >= search->entries.size()) return false;
    *entry = search->entries[search->next++];
    return true;
}

void FindClose(FindHandle search) {
    if (search == nullptr) return;
    --sim::current().open_searches;
    delete search;
}

uint32_t GetAttributes(const char* path) {
    return sim::current().attributes(path == nullptr ? "" : path);
}

bool SetAttributes(const char* path, uint32_t attributes) {
    sim::FileNode* node = sim::current().find_file(path == nullptr ? "" : path);
    if (node == nullptr) return false;
    // The directory bit belongs to the entry, not to the caller.
    node->attributes = (attributes & ~kAttrDirectory) | (node->attributes & kAttrDirectory);
    return true;
}

uint32_t SystemDirectory(char* buffer, uint32_t capacity) {
    const std::string& dir = sim::current().system_dir;
    if (dir.empty()) return 0;
    if (dir.size() + 1 > capacity) return static_cast<uint32_t>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<uint32_t>(dir.size());
}

}  // namespace plat
