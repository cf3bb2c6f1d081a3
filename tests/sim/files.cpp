// File system of the simulated machine: folders listed in creation order,
// case-insensitive names, "?" and "*" wildcards matched by character (double-byte
// characters of code page 932 whole), "." and ".." in every folder below a
// drive, paths over the path limit not found. Entries are stamped with the
// machine's clock when made; read-only files refuse writing and deleting; an
// attribute change fails on request. Junctions and symbolic links lead a path
// to their targets, except as its last part, and have an owner; "." and ".."
// leave a path by its text; an entry held open (EntryAccess::Hold) cannot be
// deleted or replaced; an entry opened or listed below a held folder is looked
// up in that folder itself.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/win32/reparse_path.h"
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
    const char* star = nullptr;    // just behind the last "*" seen
    const char* resume = nullptr;  // where in the name that "*" stops for now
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

// As Windows matches a name: a pattern ending in ".*" also takes names without
// an extension, so "*.*" lists every entry.
bool NameMatches(const std::string& pattern, const char* name) {
    if (Matches(pattern.c_str(), name)) return true;
    size_t n = pattern.size();
    return n >= 2 && pattern.compare(n - 2, 2, ".*") == 0 && std::strchr(name, '.') == nullptr &&
           Matches(pattern.substr(0, n - 2).c_str(), name);
}

// The last backslash or slash that is a character of its own, or npos.
size_t LastSeparator(const std::string& text) {
    size_t last = std::string::npos;
    for (size_t i = 0; i < text.size(); i += sim::CharLength(text.c_str() + i)) {
        if ((text[i] == '\\' || text[i] == '/') && sim::CharLength(text.c_str() + i) == 1) last = i;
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
    if (m.before_open) m.before_open(m, folder);
    if (m.stager != nullptr) m.stager->listing(m, folder, name_pattern);
    sim::FileNode* dir = m.resolved_file(folder);
    if (dir == nullptr || !dir->IsDirectory() || name_pattern.empty()) return false;

    auto found = std::make_unique<FindObject>();
    bool drive_root = sim::SplitPath(folder).size() <= 1;
    if (!drive_root) {
        for (const char* dots : {".", ".."}) {
            if (NameMatches(name_pattern, dots)) found->entries.push_back(Entry(dots, kAttrDirectory));
        }
    }
    for (const auto& child : dir->children) {
        if (NameMatches(name_pattern, child->name.c_str())) {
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
    sim::Machine& m = sim::current();
    std::string text = path == nullptr ? "" : path;
    if (m.before_open) m.before_open(m, text);
    return m.attributes(text);
}

bool FullPathName(const char* path, char* buffer, uint32_t capacity) {
    sim::Machine& m = sim::current();
    std::string text = path == nullptr ? "" : path;
    if (text.empty()) return false;
    bool drive = text.size() >= 2 && text[1] == ':' && sim::CharLength(text.c_str()) == 1;
    bool rooted = text[0] == '\\' || text[0] == '/';
    if (!drive && m.current_directory.size() < 3) return false;  // no current folder to resolve against
    std::string whole = drive ? text : rooted ? m.current_directory.substr(0, 2) + text : m.current_directory + text;
    bool trailing = whole.back() == '\\' || whole.back() == '/';
    std::vector<std::string> parts;
    for (const std::string& part : sim::SplitPath(whole)) {
        if (part == ".") continue;
        if (part == "..") {
            if (parts.size() > 1) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string full;
    for (size_t i = 0; i < parts.size(); ++i) full += (i == 0 ? "" : "\\") + parts[i];
    if (parts.size() == 1 || trailing) full += "\\";
    if (full.size() + 1 > capacity) return false;
    std::memcpy(buffer, full.c_str(), full.size() + 1);
    return true;
}

struct FileObject {
    sim::FileNode* node;
    bool held = false;             // counted in the node's holds until closed
    bool may_delete = false;       // opened with EntryAccess::Delete or Remove
    bool delete_on_close = false;  // DeleteEntry marked it
    std::string path;              // as it was opened
    EntryAccess access = EntryAccess::Look;
    size_t listed = 0;  // NextEntryBelow's place in the folder's listing
};

void CloseFile(FileHandle file) {
    if (file == nullptr) return;
    sim::Machine& m = sim::current();
    if (file->held) --file->node->holds;
    if (file->delete_on_close) m.unlink(file->node);
    --m.open_files;
    delete file;
}

namespace {

// Look and Attributes share everything; Hold and Delete share reading only
// and are counted in the entry's holds; Write shares nothing, Remove shares
// everything but asks to delete, so an entry held elsewhere refuses both.
FileHandle OpenFound(sim::FileNode* node, EntryAccess access, const std::string& path) {
    if (node == nullptr) return nullptr;
    bool hold = access == EntryAccess::Hold || access == EntryAccess::Delete;
    bool exclusive = access == EntryAccess::Write || access == EntryAccess::Remove;
    if ((hold || exclusive) && node->in_use) return nullptr;
    if (exclusive && node->holds > 0) return nullptr;
    if (access == EntryAccess::Hold && node->denies_reading) return nullptr;
    if (access == EntryAccess::Write && (node->attributes & kAttrReadOnly) != 0) return nullptr;
    if (hold) ++node->holds;
    ++sim::current().open_files;
    bool may_delete = access == EntryAccess::Delete || access == EntryAccess::Remove;
    return new FileObject{node, hold, may_delete, false, path, access};
}

}  // namespace

FileHandle OpenEntry(const char* path, EntryAccess access) {
    sim::Machine& m = sim::current();
    std::string text = path == nullptr ? "" : path;
    if (m.before_open) m.before_open(m, text);
    m.entries_opened_by_path.push_back(text);
    return OpenFound(m.find_file(text), access, text);
}

// Looked up in the held folder's own entries: a reparse point the folder has
// become since is not followed, nor is the entry, and the path limit is not
// the Win32 one.
FileHandle OpenEntryBelow(FileHandle folder, const char* name, EntryAccess access) {
    sim::Machine& m = sim::current();
    std::string text = name == nullptr ? "" : name;
    if (folder == nullptr || text.empty() || text == "." || text == ".." ||
        text.find_first_of("\\/:") != std::string::npos) {
        return nullptr;
    }
    const std::string path = folder->path + "\\" + text;
    if (m.before_open) m.before_open(m, path);
    return OpenFound(m.entry_below(*folder->node, text, path), access, path);
}

bool DeleteEntry(FileHandle entry) {
    if (entry == nullptr || !entry->may_delete) return false;
    sim::Machine& m = sim::current();
    if (m.before_remove) m.before_remove(m, entry->path);
    const sim::FileNode* node = entry->node;
    if ((node->attributes & kAttrReadOnly) != 0 || (node->IsDirectory() && !node->children.empty())) return false;
    entry->delete_on_close = true;
    return true;
}

uint32_t EntryAttributes(FileHandle entry) { return entry == nullptr ? kInvalidAttributes : entry->node->attributes; }

// The held folder's own entries, "." and ".." first below a drive, each
// with the attributes it has as it is listed.
bool NextEntryBelow(FileHandle folder, bool first, FindEntry* entry) {
    sim::Machine& m = sim::current();
    if (folder == nullptr || !folder->node->IsDirectory()) return false;
    if (first) {
        folder->listed = 0;
        if (m.before_open) m.before_open(m, folder->path);
        if (m.stager != nullptr) m.stager->listing(m, folder->path, "*");
    }
    const bool drive_root = sim::SplitPath(folder->path).size() <= 1;
    const size_t dots = drive_root ? 0 : 2;
    const size_t at = folder->listed++;
    if (at < dots) {
        *entry = Entry(at == 0 ? "." : "..", kAttrDirectory);
        return true;
    }
    if (at - dots >= folder->node->children.size()) return false;
    const sim::FileNode& child = *folder->node->children[at - dots];
    *entry = Entry(child.name, child.attributes);
    return true;
}

bool EntryOwnedByAdministration(FileHandle entry) {
    return entry != nullptr && entry->node->owner != sim::FileNode::Owner::StandardUser;
}

// As SetFileAttributesA takes the bits; a change the machine refuses
// (fail_set_attributes) changes nothing.
bool SetEntryBasics(FileHandle entry, uint32_t attributes, uint64_t write_time) {
    if (entry == nullptr || entry->access == EntryAccess::Look || entry->access == EntryAccess::Hold ||
        entry->access == EntryAccess::Delete) {
        return false;
    }
    sim::FileNode* node = entry->node;
    if (attributes != 0) {
        if (node->fail_set_attributes) return false;
        const uint32_t own = node->attributes & (kAttrDirectory | kAttrReparsePoint);
        uint32_t bits = attributes & ~(kAttrDirectory | kAttrNormal | kAttrReparsePoint);
        if (bits == 0 && own == 0) bits = kAttrNormal;
        node->attributes = bits | own;
    }
    if (write_time != 0) node->write_time = write_time;
    return true;
}

bool EntryReparseTarget(FileHandle entry, const char* path, char* target, uint32_t capacity) {
    if (entry == nullptr || entry->node->reparse == sim::FileNode::Reparse::None) return false;
    return ReparseDosPath(entry->node->reparse_name.c_str(), entry->node->reparse_relative, path, target, capacity);
}

void SetThreadError(uint32_t code) { sim::current().last_error = code; }

uint32_t SystemDirectory(char* buffer, uint32_t capacity) {
    const std::string& dir = sim::current().system_dir;
    if (dir.empty()) return 0;
    if (dir.size() + 1 > capacity) return static_cast<uint32_t>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<uint32_t>(dir.size());
}

uint32_t WindowsDirectory(char* buffer, uint32_t capacity) {
    const std::string& dir = sim::current().windows_dir;
    if (dir.empty()) return 0;
    if (dir.size() + 1 > capacity) return static_cast<uint32_t>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<uint32_t>(dir.size());
}

}  // namespace plat
