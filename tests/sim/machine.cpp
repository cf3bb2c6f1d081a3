#include "sim/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/text.h"
#include "platform/win32/reparse_path.h"

namespace sim {

namespace {
Machine* g_current = nullptr;

uint32_t Word(unsigned hi, unsigned lo) { return (hi << 16) | (lo & 0xFFFF); }

plat::FixedVersion Parse(const char* text, plat::FixedVersion v, bool product) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    std::sscanf(text, "%u.%u.%u.%u", &a, &b, &c, &d);
    (product ? v.product_ms : v.file_ms) = Word(a, b);
    (product ? v.product_ls : v.file_ls) = Word(c, d);
    return v;
}
}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const { return Upper(a) < Upper(b); }

size_t CharLength(const char* p) {
    bool lead = g_current != nullptr && plat::IsLeadByte(static_cast<unsigned char>(*p));
    return (lead && p[1] != '\0') ? 2 : 1;
}

std::string Upper(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); i += CharLength(out.c_str() + i)) {
        char& c = out[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (size_t i = 0; i < path.size();) {
        size_t n = CharLength(path.c_str() + i);
        char c = path[i];
        if (n == 1 && (c == '\\' || c == '/')) {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part.append(path, i, n);
        }
        i += n;
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

plat::FixedVersion Version(const char* product, const char* file) {
    plat::FixedVersion v{};
    v = Parse(product, v, true);
    v = Parse(file != nullptr ? file : product, v, false);
    return v;
}

FileNode* FileNode::Child(const std::string& child_name) const {
    std::string key = Upper(child_name);
    for (const auto& child : children) {
        if (Upper(child->name) == key) return child.get();
    }
    return nullptr;
}

Machine::Machine() {
    files.attributes = plat::kAttrDirectory;
    libraries["msi.dll"] = {"MsiGetPropertyA", "MsiSetPropertyA", "MsiQueryProductStateA", "MsiQueryFeatureStateA",
                            "MsiGetFileVersionA"};
    libraries["version.dll"] = {"GetFileVersionInfoSizeA", "GetFileVersionInfoA", "VerQueryValueA"};
    libraries["wininet.dll"] = {"InternetGetConnectedState", "InternetCheckConnectionA", "InternetOpenA",
                                "InternetCloseHandle"};
    // A live system always lists some processes of its own.
    for (const char* name : {"[System Process]", "System", "explorer.exe"}) process(name);
    g_current = this;
}

bool Machine::bind(const std::string& library, const char* function) {
    int index = 0;
    while (index < plat::kBoundLibraryCount && Upper(plat::kBoundLibraryFiles[index]) != Upper(library)) ++index;
    if (index == plat::kBoundLibraryCount) {
        std::fprintf(stderr, "%s is not bound per call\n", library.c_str());
        std::abort();
    }
    // The record stays where it is while inner calls come and go.
    plat::ThreadSlot* slot = plat::SlotOf(&call_table, thread_id);
    plat::CallBindings* call = slot != nullptr          ? plat::InnermostCall(slot)
                               : calls_without_slot > 0 ? nullptr
                                                        : &own_call;
    if (call == nullptr) return false;
    if (!call->tried[index]) {
        call->tried[index] = true;
        library_loads.push_back(library);
        if (libraries.count(library) != 0) {
            ++open_libraries;
            ++library_references[library];
            call->module[index] = &libraries.at(library);  // any mark that it loaded
        }
    }
    if (call->module[index] == nullptr || libraries.at(library).count(function) == 0) return false;
    if (inside_library && !inside_library_running_) {
        // Code the library calls back runs below the library's own frames,
        // and ends there too when an exception leaves it.
        struct Inside {
            Machine& m;
            uintptr_t stack_point;
            ~Inside() {
                m.stack_point = stack_point;
                m.inside_library_running_ = false;
            }
        } inside{*this, stack_point};
        inside_library_running_ = true;
        stack_point -= 0x400;
        inside_library(*this, function);
    }
    if (library_references[library] > 0) return true;
    unloaded_calls.push_back(library + "!" + function);
    return false;
}

Machine::~Machine() {
    if (g_current == this) g_current = nullptr;
}

Machine& current() {
    if (g_current == nullptr) {
        std::fprintf(stderr, "no simulated machine: create a sim::Machine in the test\n");
        std::abort();
    }
    return *g_current;
}

Machine& Machine::property(const std::string& name, const std::string& value) {
    if (value.empty()) {
        properties.erase(name);
    } else {
        properties[name] = value;
    }
    return *this;
}

std::string Machine::property(const std::string& name) const {
    auto it = properties.find(name);
    return it == properties.end() ? std::string() : it->second;
}

bool Machine::has_property(const std::string& name) const { return properties.count(name) != 0; }

Machine& Machine::product(const std::string& code, int32_t state) {
    products[code] = state;
    return *this;
}

Machine& Machine::feature(const std::string& code, const std::string& name, int32_t state) {
    features[{Upper(code), name}] = state;
    return *this;
}

Machine& Machine::key(plat::RegRoot root, const std::string& path, bool deny_write) {
    RegKeyNode* node = &registry[static_cast<int>(root)];
    for (const std::string& part : SplitPath(path)) {
        auto& slot = node->subkeys[part];
        if (!slot) slot = std::make_unique<RegKeyNode>();
        node = slot.get();
    }
    if (deny_write) node->deny_write = true;
    return *this;
}

void Machine::stage_key(plat::RegRoot root, const std::string& path) const {
    if (stager == nullptr || staging_) return;
    staging_ = true;
    stager->key(const_cast<Machine&>(*this), root, path);
    staging_ = false;
}

void Machine::stage_path(const std::string& path) const {
    if (stager == nullptr || staging_) return;
    staging_ = true;
    stager->path(const_cast<Machine&>(*this), path);
    staging_ = false;
}

RegKeyNode* Machine::find_key(plat::RegRoot root, const std::string& path) {
    stage_key(root, path);
    RegKeyNode* node = &registry[static_cast<int>(root)];
    for (const std::string& part : SplitPath(path)) {
        auto it = node->subkeys.find(part);
        if (it == node->subkeys.end()) return nullptr;
        node = it->second.get();
    }
    return node;
}

Machine& Machine::value(plat::RegRoot root, const std::string& path, const std::string& name, uint32_t type,
                        const std::string& bytes) {
    key(root, path);
    find_key(root, path)->values[name] = RegValue{type, bytes};
    return *this;
}

Machine& Machine::text_value(plat::RegRoot root, const std::string& path, const std::string& name,
                             const std::string& text) {
    return value(root, path, name, plat::kRegSz, text + std::string(1, '\0'));
}

Machine& Machine::number_value(plat::RegRoot root, const std::string& path, const std::string& name, uint32_t number) {
    std::string bytes(4, '\0');
    std::memcpy(&bytes[0], &number, 4);
    return value(root, path, name, plat::kRegDword, bytes);
}

FileNode* Machine::make_path(const std::string& path, uint32_t attributes) {
    FileNode* node = &files;
    std::vector<std::string> parts = SplitPath(path);
    for (size_t i = 0; i < parts.size(); ++i) {
        FileNode* child = node->Child(parts[i]);
        if (child == nullptr) {
            auto created = std::make_unique<FileNode>();
            created->name = parts[i];
            created->attributes = plat::kAttrDirectory;
            created->creation_time = created->write_time = clock;
            child = created.get();
            node->children.push_back(std::move(created));
        }
        node = child;
    }
    node->attributes = attributes;
    return node;
}

Machine& Machine::folder(const std::string& path, uint32_t attributes) {
    make_path(path, attributes | plat::kAttrDirectory);
    return *this;
}

Machine& Machine::file(const std::string& path, uint32_t attributes) {
    make_path(path, attributes & ~plat::kAttrDirectory);
    return *this;
}

Machine& Machine::versioned_file(const std::string& path, const plat::FixedVersion& version) {
    FileNode* node = find_file(path);
    if (node == nullptr) node = make_path(path, plat::kAttrArchive);
    node->has_version_resource = true;
    node->fixed = version;
    return *this;
}

Machine& Machine::unversioned_resource(const std::string& path) {
    FileNode* node = find_file(path);
    if (node == nullptr) node = make_path(path, plat::kAttrArchive);
    node->has_version_resource = true;
    node->fixed.reset();
    return *this;
}

Machine& Machine::file_version_text(const std::string& path, const std::string& text) {
    FileNode* node = find_file(path);
    if (node == nullptr) node = make_path(path, plat::kAttrArchive);
    node->file_version_text = text;
    return *this;
}

Machine& Machine::system_file(const std::string& name, const std::optional<std::string>& file_version) {
    std::string path = system_dir + "\\" + name;
    if (file_version) return versioned_file(path, Version(file_version->c_str()));
    file(path);
    return *this;
}

Machine& Machine::display(int32_t x, int32_t y) {
    pixels_per_inch_x = x;
    pixels_per_inch_y = y;
    return *this;
}

Machine& Machine::special_folder(int32_t csidl, const std::string& path, bool exists) {
    special_folders[csidl] = path;
    if (exists) folder(path);
    return *this;
}

Machine& Machine::system_directory(const std::string& path) {
    system_dir = path;
    return *this;
}

FileNode* Machine::find_file(const std::string& path) const {
    if (path.size() >= plat::kMaxPath) return nullptr;
    stage_path(path);
    return stored_file(path);
}

FileNode* Machine::stored_file(const std::string& path) const { return walk(path, false); }

FileNode* Machine::entry_below(const FileNode& folder, const std::string& name, const std::string& path) const {
    stage_path(path);
    return folder.IsDirectory() ? folder.Child(name) : nullptr;
}

FileNode* Machine::resolved_file(const std::string& path) const {
    if (path.size() >= plat::kMaxPath) return nullptr;
    stage_path(path);
    return walk(path, true);
}

// The parts of a full path with "." and ".." taken out by their text before
// anything is looked up, as Win32 takes them out of every path it is given: a
// ".." goes back one part, never above the drive or the "\\server\share".
static std::vector<std::string> DotsResolved(const std::string& path) {
    bool unc = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
    const size_t root = unc ? 2 : 1;
    std::vector<std::string> parts;
    for (std::string& part : SplitPath(path)) {
        if (parts.size() >= root && part == ".") continue;
        if (parts.size() >= root && part == "..") {
            if (parts.size() > root) parts.pop_back();
            continue;
        }
        parts.push_back(std::move(part));
    }
    return parts;
}

// Part by part from the root; a reparse point on the way starts the walk again
// at its target, with the parts still to go after it, as Windows reparses a
// name (it gives up after 63 such turns).
FileNode* Machine::walk(const std::string& path, bool follow_last) const {
    std::vector<std::string> rest = DotsResolved(from_current(path));
    std::string walked;  // the real path so far
    const FileNode* node = &files;
    int turns = 0;
    for (size_t i = 0; i < rest.size();) {
        if (!node->IsDirectory()) return nullptr;
        const FileNode* child = node->Child(rest[i]);
        if (child == nullptr) return nullptr;
        bool last = i + 1 == rest.size();
        if (child->reparse == FileNode::Reparse::None || (last && !follow_last)) {
            walked += (walked.empty() ? "" : "\\") + rest[i];
            node = child;
            ++i;
            continue;
        }
        if (++turns > 63) return nullptr;
        std::string link = walked + "\\" + rest[i];
        char target[plat::kMaxPath];
        if (!plat::ReparseDosPath(child->reparse_name.c_str(), child->reparse_relative, link.c_str(), target,
                                  sizeof(target))) {
            return nullptr;
        }
        std::vector<std::string> next = SplitPath(target);
        next.insert(next.end(), rest.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest.end());
        rest = std::move(next);
        walked.clear();
        node = &files;
        i = 0;
    }
    return const_cast<FileNode*>(node);
}

// As Windows takes a path that does not name its drive and folder: "C:x"
// from the current folder when it is on that drive (else from the drive's
// root), "\x" from the current drive's root, "x" from the current folder.
std::string Machine::from_current(const std::string& path) const {
    auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (path.empty() || (path.size() >= 2 && separator(path[0]) && separator(path[1]))) return path;
    if (current_directory.size() < 3) return path;  // no current folder to take it from
    bool drive = path.size() >= 2 && path[1] == ':' && CharLength(path.c_str()) == 1;
    if (drive) {
        if (path.size() >= 3 && separator(path[2])) return path;
        std::string rest = path.substr(2);
        bool same = Upper(path.substr(0, 1)) == Upper(current_directory.substr(0, 1));
        return same ? current_directory + rest : path.substr(0, 2) + "\\" + rest;
    }
    if (separator(path[0])) return current_directory.substr(0, 2) + path;
    return current_directory + path;
}

bool Machine::reparse_point(const std::string& path, const std::string& target, bool symbolic_link, bool folder,
                            FileNode::Owner owner) {
    FileNode* there = stored_file(path);
    if (there != nullptr && there->holds > 0) return false;
    FileNode* node = make_path(
        path, folder ? plat::kAttrDirectory | plat::kAttrReparsePoint : plat::kAttrArchive | plat::kAttrReparsePoint);
    node->children.clear();  // what a folder held goes with it
    node->reparse = symbolic_link ? FileNode::Reparse::SymbolicLink : FileNode::Reparse::MountPoint;
    bool drive = target.size() >= 3 && target[1] == ':' && target[2] == '\\';
    bool unc = target.size() >= 2 && target[0] == '\\' && target[1] == '\\';
    node->reparse_relative = symbolic_link && !drive && !unc;
    node->reparse_name = node->reparse_relative ? target : unc ? "\\??\\UNC\\" + target.substr(2) : "\\??\\" + target;
    node->owner = owner;
    return true;
}

bool Machine::junction_in_place(const std::string& path, const std::string& target) {
    FileNode* node = stored_file(path);
    if (node == nullptr || !node->IsDirectory() || !node->children.empty() ||
        node->reparse != FileNode::Reparse::None) {
        return false;
    }
    node->attributes |= plat::kAttrReparsePoint;
    node->reparse = FileNode::Reparse::MountPoint;
    node->reparse_relative = false;
    node->reparse_name = "\\??\\" + target;
    node->owner = FileNode::Owner::StandardUser;
    return true;
}

bool Machine::remove_file(const std::string& path) {
    FileNode* node = find_file(path);
    if (node == nullptr || node->IsDirectory() || node->in_use || node->holds > 0) return false;
    return unlink(node);
}

bool Machine::unlink(const FileNode* node) {
    std::vector<FileNode*> folders{&files};
    while (!folders.empty()) {
        FileNode* folder = folders.back();
        folders.pop_back();
        for (auto it = folder->children.begin(); it != folder->children.end(); ++it) {
            if (it->get() == node) {
                folder->children.erase(it);
                return true;
            }
            folders.push_back(it->get());
        }
    }
    return false;
}

uint32_t Machine::attributes(const std::string& path) const {
    FileNode* node = find_file(path);
    return node == nullptr ? plat::kInvalidAttributes : node->attributes;
}

Machine& Machine::window(const std::string& class_name, const std::u16string& title) {
    Window w;
    w.class_name = class_name;
    w.title = title;
    windows.push_back(w);
    return *this;
}

bool Machine::window_open(size_t index) const {
    const Window& w = windows.at(index);
    return !w.gone_at || clock < *w.gone_at;
}

Machine& Machine::process(const std::string& exe_name, std::optional<uint64_t> ends_at) {
    processes.push_back(Process{exe_name, clock, ends_at});
    return *this;
}

Machine& Machine::code_page(unsigned cp) {
    code_page_ = cp;
    return *this;
}

Machine& Machine::fail_allocations(bool fail) {
    allocations_fail = fail;
    return *this;
}

}  // namespace sim
