#include "fuzz/fuzz_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frame/catalogue.h"
#include "frame/entries.h"
#include "platform/installer.h"
#include "platform/message_box.h"
#include "sim/machine.h"

namespace fuzz {

namespace {

// --- the input --------------------------------------------------------------

// Reads the input from the front; an exhausted input reads as zero bytes, which
// stage nothing, so every prefix of an input is a smaller valid one.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool Bool() { return (Byte() & 1) != 0; }
    unsigned Below(unsigned n) { return Byte() % n; }
    uint32_t Word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= static_cast<uint32_t>(Byte()) << (8 * i);
        return w;
    }
    std::string Raw(size_t length) {
        size_t n = length < size_ - pos_ ? length : size_ - pos_;
        std::string out(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Texts the library compares with, so a short input reaches past the first
// comparison: identifiers, codes and names of the catalogue, folder names,
// and the values the entries look for.
const std::vector<std::string>& Words() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> w = {"",
                                      "1",
                                      "0",
                                      "true",
                                      "YES",
                                      "PAL",
                                      "MERIDO",
                                      "KASTEL",
                                      "LIRA",
                                      "LIRANOVA",
                                      "LOCAL_APPDATA",
                                      "PERSONAL",
                                      "C:\\",
                                      "C:\\src\\",
                                      "C:\\Program Files\\",
                                      "C:\\WINDOWS\\system32\\",
                                      "DiscId",
                                      ".txt",
                                      "Bin\\",
                                      "\\"};
        for (unsigned i = 0; i < cat::kApplicationCount; ++i) w.push_back(cat::kApplications[i].id);
        for (unsigned i = 0; i < cat::kProductCount; ++i) w.push_back(cat::kProductCode[i]);
        for (unsigned i = 0; i < cat::kDiscCount; ++i) {
            w.push_back(cat::kDiscId[i]);
            w.push_back(cat::kDiscGuid[i]);
        }
        for (unsigned i = 0; i < cat::kVirtualSetCount; ++i) w.push_back(cat::kVirtualSet[i]);
        for (unsigned i = 0; i < cat::kProfileFileCount; ++i) w.push_back(cat::kProfileFile[i]);
        w.push_back(cat::kMakerSite);
        return w;
    }();
    return words;
}

// A text for a reader with a buffer of capacity bytes (terminator included; 0
// when unknown): absent, empty, a known word, a word and raw bytes, raw bytes,
// or one that exactly fills the buffer, misses by one, or runs far past it.
// Any text may end in a lead byte of code page 932 with no trail byte.
std::optional<std::string> Text(Reader& in, uint32_t capacity) {
    const uint32_t cap = capacity == 0 ? plat::kMaxPath : capacity;
    std::string text;
    switch (in.Below(8)) {
        case 0:
            return std::nullopt;
        case 1:
            return std::string();
        case 2:
            text = Words()[in.Byte() % Words().size()];
            break;
        case 3:
            text = Words()[in.Byte() % Words().size()] + in.Raw(in.Below(64));
            break;
        case 4:
            text = in.Raw(in.Byte());
            break;
        default: {
            uint32_t sizes[] = {cap - 1, cap, cap + 1 + 8u * in.Byte()};
            uint32_t length = sizes[in.Below(3)];
            char fill = static_cast<char>(in.Byte());
            text.assign(length, fill == '\0' ? 'A' : fill);
            std::string tail = in.Raw(in.Below(16));
            if (tail.size() <= text.size()) text.replace(text.size() - tail.size(), tail.size(), tail);
        }
    }
    uint8_t lead = in.Byte();
    if ((lead & 1) != 0 && !text.empty()) text.back() = static_cast<char>(0x81 + (lead >> 1) % 31);
    return text;
}

// The text up to its first zero byte: what a C caller or the installer sees.
std::string CText(const std::string& bytes) { return std::string(bytes.c_str()); }

// Whether Windows could hold the path: a drive, then names without the
// characters a name cannot hold, none of them "." or "..", none ending in a
// dot or blank, all within the path limit. The simulated machine would hold
// "*" in a name; Windows never shows one to the library.
bool WindowsPath(const std::string& path) {
    if (path.size() >= plat::kMaxPath) return false;
    std::vector<std::string> parts = sim::SplitPath(path);
    if (parts.empty() || parts[0].size() != 2 || parts[0][1] != ':') return false;
    char drive = static_cast<char>(parts[0][0] & ~0x20);
    if (drive < 'A' || drive > 'Z') return false;
    for (size_t p = 1; p < parts.size(); ++p) {
        const std::string& name = parts[p];
        if (name == "." || name == ".." || name.back() == '.' || name.back() == ' ') return false;
        for (size_t i = 0; i < name.size(); i += sim::CharLength(name.c_str() + i)) {
            unsigned char c = static_cast<unsigned char>(name[i]);
            if (sim::CharLength(name.c_str() + i) == 2) continue;
            if (c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) return false;
        }
    }
    return true;
}

// --- links into system files ---------------------------------------------------

// A folder of system files. Links planted in the folders staged for the
// entries that change files as the system lead into it: a standard user's
// into one half, an administrator's into the other. Nothing below the users'
// half may change through a user's link.
const char kGuarded[] = "C:\\WINDOWS\\Guarded";

// Whether path is folder or lies below it, by their names, letter case aside
// (a doubled backslash separates like one).
bool Under(const std::string& path, const std::string& folder) {
    std::vector<std::string> p = sim::SplitPath(path), f = sim::SplitPath(folder);
    if (p.size() < f.size()) return false;
    for (size_t i = 0; i < f.size(); ++i) {
        if (sim::Upper(p[i]) != sim::Upper(f[i])) return false;
    }
    return true;
}

// The system files, and the folders that hold them, are never staged anew.
bool Guarded(const std::string& path) { return Under(path, kGuarded) || Under(kGuarded, path); }

bool ChangesAsTheSystem(const char* entry) {
    for (const char* e : {"_HideProjectDirectories@4", "_HidePVElementsDirectories@4", "_HideElementDirectories@4",
                          "_ModifyFileTime@4", "_RemoveBinFile@4"}) {
        if (std::strcmp(entry, e) == 0) return true;
    }
    return false;
}

// What those entries change below a product folder, each with every tail of
// its way, so a link planted at any part leads to the rest: (path, is a file).
const std::vector<std::pair<std::string, bool>>& ChangedBelowAProduct() {
    static const std::vector<std::pair<std::string, bool>> tails = [] {
        std::vector<std::pair<std::string, bool>> ways = {
            {"Projects\\Alpha", false},
            {"Content\\Pictures\\Pop Ups\\Pop Up Elements", false},
            {std::string("Content\\Virtual Sets\\") + cat::kVirtualSet[0] + "\\Elements", false},
            {std::string("Content\\Virtual Sets\\KTL1 Samples\\") + cat::kVirtualSet[0] + "\\Elements", false},
            {"Bin\\inst\\PVBin.msi", true},
        };
        for (unsigned i = 0; i < cat::kProfileFileCount; ++i) {
            ways.push_back({std::string("Bin\\NewUserProfiles\\") + cat::kProfileFile[i], true});
        }
        std::vector<std::pair<std::string, bool>> all;
        for (const auto& way : ways) {
            for (std::string tail = way.first;; tail = tail.substr(tail.find('\\') + 1)) {
                all.push_back({tail, way.second});
                if (tail.find('\\') == std::string::npos) break;
            }
        }
        return all;
    }();
    return tails;
}

// --- staging on demand --------------------------------------------------------

// How long a waiting entry may wait, in virtual time, before the machine ends
// everything it could be waiting for; and after that, how long before the wait
// counts as endless. The longest bounded wait of the library is 30 pauses of
// 2 seconds.
const uint64_t kFileTimeSecond = 10000000ull;
const uint64_t kEndEverythingAfter = 120 * kFileTimeSecond;
const uint64_t kEndlessAfter = 24 * 3600 * kFileTimeSecond;

void Finding(const char* what, const char* entry) {
    std::fprintf(stderr, "\n*** finding: %s (entry %s)\n", what, entry);
    std::fflush(stderr);
    std::abort();
}

// Ends every process and closes every window of the machine, so an entry that
// waits for them to go can stop waiting.
void EndEverything(sim::Machine& m) {
    for (sim::Window& w : m.windows) {
        if (!w.gone_at || *w.gone_at > m.clock) w.gone_at = m.clock;
    }
    for (sim::Process& p : m.processes) {
        if (!p.ends_at || *p.ends_at > m.clock) p.ends_at = m.clock;
    }
}

// A wide title: a word the library looks for (alone, after other text, in
// another case), raw bytes as UTF-16 units, or one longer than any title read.
std::u16string Title(Reader& in) {
    static const char* const words[] = {"Holtrun", " - Holtrun", " - holtrun", "Doc - Holtrun", ""};
    std::string narrow;
    switch (in.Below(4)) {
        case 0:
            narrow = words[in.Below(5)];
            break;
        case 1:
            narrow = in.Raw(in.Below(32)) + words[in.Below(5)];
            break;
        case 2: {
            std::u16string raw;
            for (unsigned n = in.Below(40); n > 0; --n) raw += static_cast<char16_t>(in.Byte() | (in.Byte() << 8));
            return raw;
        }
        default:
            narrow.assign(250 + in.Below(20), static_cast<char>('a' + in.Below(26)));
            narrow += " - Holtrun";
            break;
    }
    std::u16string out;
    for (unsigned char c : narrow) out += static_cast<char16_t>(c);
    return out;
}

// A process name: the installer's in any case, as a bare name or a full path,
// names just too short or merely ending in it, raw bytes, or one past the
// record's room.
std::string ProcessName(Reader& in) {
    static const char* const names[] = {"msiexec.exe",  "MSIEXEC.EXE", "C:\\WINDOWS\\system32\\msiexec.exe",
                                        "xmsiexec.exe", "siexec.exe",  "explorer.exe"};
    switch (in.Below(3)) {
        case 0:
            return names[in.Below(6)];
        case 1:
            return in.Raw(in.Below(24));
        default:
            return std::string(250 + in.Below(20), 'p') + names[in.Below(2)];
    }
}

class FuzzStager : public sim::Stager {
public:
    FuzzStager(Reader& in, unsigned surfaces, const char* entry) : in_(in), surfaces_(surfaces), entry_(entry) {}

    void start_call(const sim::Machine& m) { call_start_ = m.clock; }

    void property(sim::Machine& m, const std::string& name, uint32_t capacity) override {
        Once once(*this, "P" + name);
        if (!once || (surfaces_ & kProperties) == 0) return;
        std::optional<std::string> value = Text(in_, capacity);
        if (value) Handed(*value);
        if (value) m.property(name, CText(*value));
    }

    // Product and feature states are the installer's answers; every target
    // draws them, as most entries ask them before anything else.
    void product(sim::Machine& m, const std::string& code) override {
        Once once(*this, "R" + sim::Upper(code));
        if (!once) return;
        const int32_t states[] = {plat::kStateUnknown,
                                  plat::kStateDefault,
                                  plat::kStateAbsent,
                                  plat::kStateAdvertised,
                                  plat::kStateLocal,
                                  plat::kStateSource,
                                  0,
                                  plat::kStateInvalidArg};
        unsigned pick = in_.Below(8);
        if (pick != 0) m.product(code, states[pick]);
    }

    void feature(sim::Machine& m, const std::string& code, const std::string& name) override {
        Once once(*this, "E" + sim::Upper(code) + "/" + name);
        if (!once) return;
        const int32_t states[] = {plat::kStateUnknown,
                                  plat::kStateLocal,
                                  plat::kStateSource,
                                  plat::kStateAdvertised,
                                  plat::kStateAbsent,
                                  plat::kStateDefault,
                                  0,
                                  plat::kStateInvalidArg};
        unsigned pick = in_.Below(8);
        if (pick != 0) m.feature(code, name, states[pick]);
    }

    void key(sim::Machine& m, plat::RegRoot root, const std::string& path) override {
        Once once(*this, "K" + std::to_string(static_cast<int>(root)) + sim::Upper(path));
        if (!once || (surfaces_ & kRegistry) == 0) return;
        unsigned how = in_.Below(4);  // absent, present, refusing write access, refusing value writes
        if (how == 0) return;
        m.key(root, path, how == 2);
        if (how == 3) m.find_key(root, path)->fail_value_writes = true;
    }

    void value(sim::Machine&, sim::RegKeyNode& key, const std::string& name, uint32_t capacity) override {
        char node[32];
        std::snprintf(node, sizeof(node), "%p/", static_cast<void*>(&key));
        Once once(*this, "V" + std::string(node) + sim::Upper(name));
        if (!once || (surfaces_ & kRegistry) == 0 || key.values.count(name) != 0) return;
        const uint32_t types[] = {plat::kRegSz,
                                  plat::kRegSz,
                                  plat::kRegExpandSz,
                                  plat::kRegDword,
                                  plat::kRegBinary,
                                  7 /* REG_MULTI_SZ */,
                                  plat::kRegNone,
                                  11 /* REG_QWORD */,
                                  5 /* REG_DWORD_BIG_ENDIAN */,
                                  0};
        unsigned type_pick = in_.Below(10);
        uint32_t type = type_pick == 9 ? in_.Word() : types[type_pick];
        std::string bytes;
        switch (in_.Below(8)) {
            case 0:
                return;  // no such value
            case 1:
                break;  // stored with no bytes at all
            case 2:
                bytes = CText(Text(in_, capacity).value_or("")) + std::string(1, '\0');
                break;
            case 3:
                bytes = CText(Text(in_, capacity).value_or(""));
                break;  // stored without terminator
            case 4: {
                uint32_t n = in_.Word();
                bytes.assign(reinterpret_cast<const char*>(&n), 4);
                break;
            }
            case 5: {
                uint32_t cap = capacity == 0 ? plat::kMaxPath : capacity;
                uint32_t sizes[] = {cap - 1, cap, cap + 1};
                bytes.assign(sizes[in_.Below(3)], static_cast<char>(in_.Byte()));
                break;
            }
            case 6:
                bytes = in_.Raw(in_.Byte());
                break;
            default:
                bytes.assign(4096 + 64u * in_.Byte(), static_cast<char>(in_.Byte()));
                break;
        }
        Handed(bytes);
        key.values[name] = sim::RegValue{type, bytes};
    }

    void path(sim::Machine& m, const std::string& path) override {
        Once once(*this, PathKey(path));
        if (!once || (surfaces_ & kFiles) == 0 || !WindowsPath(path) || Guarded(path)) return;
        if (ChangesAsTheSystem(entry_) && PlantLinkOnTheWay(m, path)) return;
        StageEntry(m, path, in_.Below(4));
    }

    // A text handed to the library (a property, a value, an argument) that
    // names the system files directly: a change there would then be no
    // link's doing.
    void Handed(const std::string& text) {
        if (sim::Upper(text).find("GUARDED") != std::string::npos) named_guarded_ = true;
    }

    // After the call: whether a system file in the users' half, which only a
    // user's link leads to, changed.
    void CheckGuarded(const sim::Machine& m) const {
        if (named_guarded_) return;
        for (const auto& g : guarded_) {
            const sim::FileNode* node = m.stored_file(g.first);
            if (node == nullptr || node->attributes != g.second.first || node->write_time != g.second.second) {
                Finding("a system file reached through a user's link changed", entry_);
            }
        }
    }

    void listing(sim::Machine& m, const std::string& folder, const std::string& pattern) override {
        Once once(*this, "L" + PathKey(folder) + "\\" + sim::Upper(pattern));
        if (!once || (surfaces_ & kFiles) == 0 || !WindowsPath(folder) || Guarded(folder)) return;
        unsigned count = in_.Below(6);
        if (count == 0) return;
        Decide(PathKey(folder));
        m.folder(folder);
        for (unsigned i = 0; i < count; ++i) {
            std::string name = in_.Bool() ? FromPattern(pattern) : in_.Raw(in_.Below(24));
            std::string child = folder + "\\" + name;
            if (name.empty() || !WindowsPath(child) || Guarded(child) || !Decide(PathKey(child))) continue;
            StageEntry(m, child, 1 + in_.Below(3));
        }
    }

    void windows(sim::Machine& m) override {
        Once once(*this, "W");
        if (!once || (surfaces_ & kWindows) == 0) return;
        for (unsigned n = in_.Below(4); n > 0; --n) {
            std::string cls =
                in_.Bool() ? cat::kWindowClassName[in_.Below(cat::kWindowClassCount)] : in_.Raw(in_.Below(16));
            m.window(cls, Title(in_));
            sim::Window& w = m.windows.back();
            unsigned how = in_.Byte();
            w.ignores_close = (how & 1) != 0;
            w.hung = (how & 2) != 0;
            if ((how & 4) != 0) w.gone_at = m.clock + static_cast<uint64_t>(in_.Below(70)) * kFileTimeSecond;
        }
    }

    void processes(sim::Machine& m) override {
        Once once(*this, "S");
        if (!once || (surfaces_ & kWindows) == 0) return;
        for (unsigned n = in_.Below(5); n > 0; --n) {
            std::optional<uint64_t> ends;
            if (in_.Bool()) ends = m.clock + static_cast<uint64_t>(in_.Below(200)) * kFileTimeSecond;
            m.process(ProcessName(in_), ends);
        }
        m.process_snapshot_fails = in_.Below(16) == 0;
        m.process_first_read_fails = in_.Below(16) == 0;
    }

    void slept(sim::Machine& m) override {
        uint64_t waited = m.clock - call_start_;
        if (waited > kEndEverythingAfter && !ended_) {
            ended_ = true;
            EndEverything(m);
        }
        if (waited > kEndlessAfter) Finding("waits on after everything it could wait for has ended", entry_);
    }

private:
    // True the first time a thing is asked for, outside the stager's own staging.
    class Once {
    public:
        Once(FuzzStager& s, const std::string& what) : s_(s), first_(!s.busy_ && s.Decide(what)) {
            if (first_) s_.busy_ = true;
        }
        ~Once() {
            if (first_) s_.busy_ = false;
        }
        explicit operator bool() const { return first_; }

    private:
        FuzzStager& s_;
        bool first_;
    };

    bool Decide(const std::string& what) { return decided_.insert(what).second; }

    static std::string PathKey(const std::string& path) {
        std::string key = "F";
        for (const std::string& part : sim::SplitPath(path)) key += sim::Upper(part) + "\\";
        return key;
    }

    // A name the pattern could match: each "?" one character, each "*" a few.
    std::string FromPattern(const std::string& pattern) {
        std::string name;
        for (size_t i = 0; i < pattern.size(); i += sim::CharLength(pattern.c_str() + i)) {
            size_t n = sim::CharLength(pattern.c_str() + i);
            if (n == 1 && pattern[i] == '?') {
                name += static_cast<char>('A' + in_.Below(26));
            } else if (n == 1 && pattern[i] == '*') {
                name += in_.Raw(in_.Below(4));
            } else {
                name.append(pattern, i, n);
            }
        }
        return name;
    }

    // Perhaps plants, at a part of path not made yet (below the drive and
    // outside the Windows folder), a junction a user or an administrator
    // made into the system files, which then hold the rest of path and what
    // the entries change below a product folder. True when one was planted.
    bool PlantLinkOnTheWay(sim::Machine& m, const std::string& path) {
        std::vector<std::string> parts = sim::SplitPath(path);
        std::string prefix = parts.empty() ? "" : parts[0];
        bool planted = false;
        for (size_t i = 1; i < parts.size() && !planted; ++i) {
            prefix += "\\" + parts[i];
            const sim::FileNode* there = m.stored_file(prefix);
            if (there != nullptr && there->reparse != sim::FileNode::Reparse::None) break;
            if (there != nullptr || Under(prefix, "C:\\WINDOWS") || !Decide("J" + PathKey(prefix))) continue;
            unsigned how = in_.Below(8);  // a user's junction, an administrator's, or none
            if (how >= 2) continue;
            const bool users = how == 0;
            const std::string target = std::string(kGuarded) + (users ? "\\User" : "\\Admin") + prefix.substr(2);
            m.folder(target);
            std::string rest;  // the names of path after the link
            for (size_t j = i + 1; j < parts.size(); ++j) rest += "\\" + parts[j];
            if (!rest.empty()) StageEntry(m, target + rest, 1 + in_.Below(3));
            for (const auto& tail : ChangedBelowAProduct()) {
                const std::string at = target + "\\" + tail.first;
                if (m.stored_file(at) != nullptr) continue;
                if (tail.second) {
                    m.file(at, plat::kAttrArchive);
                    // Long before the call, so a stamp shows (a file staged on
                    // the way may keep it from being made).
                    if (sim::FileNode* made = m.stored_file(at)) made->write_time = 1;
                } else {
                    m.folder(at);
                }
            }
            if (users) Guard(m, target);
            planted =
                m.reparse_point(prefix, target, false, true,
                                users ? sim::FileNode::Owner::StandardUser : sim::FileNode::Owner::Administrators);
        }
        return planted;
    }

    // Everything below folder as it is now, for CheckGuarded.
    void Guard(const sim::Machine& m, const std::string& folder) {
        std::vector<std::pair<const sim::FileNode*, std::string>> todo = {{m.stored_file(folder), folder}};
        while (!todo.empty()) {
            auto [node, at] = todo.back();
            todo.pop_back();
            if (node == nullptr) continue;
            guarded_[at] = {node->attributes, node->write_time};
            for (const auto& child : node->children) todo.push_back({child.get(), at + "\\" + child->name});
        }
    }

    // 0 absent, 1 a folder, 2 and 3 a file with attributes, perhaps a version
    // resource (with any fixed record or none) and an installer version text.
    void StageEntry(sim::Machine& m, const std::string& path, unsigned how) {
        if (how == 0) return;
        if (how == 1) {
            m.folder(path, plat::kAttrDirectory | (in_.Byte() & (plat::kAttrHidden | plat::kAttrReadOnly)));
            return;
        }
        uint32_t attributes =
            plat::kAttrArchive | (in_.Byte() & (plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem));
        m.file(path, attributes);
        switch (in_.Below(4)) {
            case 1: {
                plat::FixedVersion v{in_.Word(), in_.Word(), in_.Word(), in_.Word()};
                m.versioned_file(path, v);
                break;
            }
            case 2: {
                char dotted[32];
                std::snprintf(dotted, sizeof(dotted), "%u.%u.%u.%u", in_.Below(10), in_.Below(10), in_.Byte(),
                              in_.Byte() * 16u);
                m.versioned_file(path, sim::Version(dotted));
                break;
            }
            case 3:
                m.unversioned_resource(path);
                break;
            default:
                break;
        }
        if (in_.Bool()) {
            std::optional<std::string> text = Text(in_, 0);
            if (text) m.file_version_text(path, CText(*text));
        }
    }

    Reader& in_;
    unsigned surfaces_;
    const char* entry_;
    std::set<std::string> decided_;
    std::map<std::string, std::pair<uint32_t, uint64_t>> guarded_;  // system files in the users' half, as made
    bool named_guarded_ = false;
    bool busy_ = false;
    bool ended_ = false;
    uint64_t call_start_ = 0;
};

// --- the machine ---------------------------------------------------------------

// What every run starts from: a drive with the usual folders and an
// installation source, and the settings drawn from two bytes.
void Settle(sim::Machine& m, Reader& in) {
    uint8_t s = in.Byte();
    m.code_page((s & 1) != 0 ? 932 : 1252);
    m.internet_connected = (s & 2) != 0;
    if ((s & 4) != 0) m.reachable_sites.insert(cat::kMakerSite);
    m.internet_open_fails = (s & 8) != 0;
    const sim::InternetRaise raises[] = {sim::InternetRaise::Nowhere, sim::InternetRaise::InConnectedState,
                                         sim::InternetRaise::InCheckConnection, sim::InternetRaise::InOpen,
                                         sim::InternetRaise::InClose};
    m.internet_raise = raises[(s >> 4) % 5];

    uint8_t t = in.Byte();
    const int32_t densities[][2] = {{96, 96}, {120, 120}, {144, 144}, {120, 96}};
    m.display(densities[t % 4][0], densities[t % 4][1]);
    m.memory_dc_fails = (t & 4) != 0;
    m.fail_allocations((t & 8) != 0);
    switch ((t >> 4) % 4) {
        case 1:
            m.system_directory("");
            break;
        case 2:
            m.system_directory("C:\\" + std::string(255, 's'));
            break;
        default:
            break;
    }
    m.folder("C:\\Program Files").folder(m.system_dir.empty() ? "C:\\WINDOWS" : m.system_dir);
    m.file("C:\\src\\DiscIdW.txt");

    uint8_t f = in.Byte();
    const int32_t csidls[] = {0x1C, 0x05, 0x26};
    const char* paths[] = {"C:\\Users\\u\\AppData\\Local", "C:\\Users\\u\\Documents", "C:\\Program Files"};
    for (int i = 0; i < 3; ++i) {
        unsigned how = (f >> (2 * i)) & 3;  // made, not made yet, unknown to the shell, made
        if (how != 2) m.special_folder(csidls[i], paths[i], how != 1);
    }
    uint8_t a = in.Byte();
    const int32_t answers[] = {plat::kIdOk, plat::kIdCancel, 6 /* IDYES */, 7 /* IDNO */};
    for (int i = 0; i < 4; ++i) m.message_box_answers.push_back(answers[(a >> (2 * i)) & 3]);
}

// --- the entries -----------------------------------------------------------------

struct Entry {
    const char* name;
    void* function;
    const char* kind;
};

#define ROV_FUZZ_ENTRY(name, bytes, kind) {"_" #name "@" #bytes, reinterpret_cast<void*>(&name), #kind},
const Entry kEntries[] = {ROV_ENTRIES(ROV_FUZZ_ENTRY)};
#undef ROV_FUZZ_ENTRY

unsigned KindOf(const Entry& e) {
    if (std::strcmp(e.kind, "CA") == 0) return kCustomActions;
    return e.kind[std::strlen(e.kind) - 1] == '0' ? kPlainWithoutText : kPlainWithTexts;
}

const std::vector<const Entry*>& EntriesOf(unsigned kinds) {
    static std::vector<const Entry*> lists[8];
    std::vector<const Entry*>& list = lists[kinds & 7];
    if (list.empty()) {
        for (const Entry& e : kEntries) {
            if ((KindOf(e) & kinds) != 0) list.push_back(&e);
        }
    }
    return list;
}

void Call(const Entry& e, sim::Machine& m, Reader& in, unsigned surfaces, FuzzStager& stager) {
    std::optional<std::string> texts[2];
    if ((surfaces & kArguments) != 0) {
        texts[0] = Text(in, 0);
        texts[1] = Text(in, 0);
    }
    for (const auto& t : texts) {
        if (t) stager.Handed(*t);
    }
    const char* a = texts[0] ? texts[0]->c_str() : nullptr;
    const char* b = texts[1] ? texts[1]->c_str() : nullptr;
    const std::string kind = e.kind;
    void* f = e.function;
    const char* text = "";
    if (kind == "CA") {
        if (reinterpret_cast<uint32_t (*)(plat::InstallerHandle)>(f)(m.session()) != 0) {
            Finding("a custom action returned other than 0", e.name);
        }
    } else if (kind == "I16_0") {
        reinterpret_cast<int16_t (*)()>(f)();
    } else if (kind == "I16_1") {
        reinterpret_cast<int16_t (*)(const char*)>(f)(a);
    } else if (kind == "I32_0") {
        reinterpret_cast<int32_t (*)()>(f)();
    } else if (kind == "I32_1") {
        reinterpret_cast<int32_t (*)(const char*)>(f)(a);
    } else if (kind == "I32_2") {
        reinterpret_cast<int32_t (*)(const char*, const char*)>(f)(a, b);
    } else if (kind == "TXT_0") {
        text = reinterpret_cast<const char* (*)()>(f)();
    } else if (kind == "TXT_1") {
        text = reinterpret_cast<const char* (*)(const char*)>(f)(a);
    } else {
        Finding("an entry kind the fuzz runs do not know", e.name);
    }
    // The script host copies the text at once: it must be there, terminated
    // within the library's storage (AddressSanitizer watches the walk).
    if (text == nullptr) Finding("a text entry handed back a null pointer", e.name);
    if (std::strlen(text) >= 4096) Finding("a text entry handed back an unbounded text", e.name);
}

}  // namespace

void Run(const uint8_t* data, size_t size, unsigned kinds, unsigned surfaces) {
    const std::vector<const Entry*>& entries = EntriesOf(kinds);
    if (entries.empty()) return;
    Reader in(data, size);
    const Entry& e = *entries[in.Byte() % entries.size()];

    sim::Machine m;
    Settle(m, in);
    FuzzStager stager(in, surfaces, e.name);
    m.stager = &stager;
    stager.start_call(m);
    try {
        Call(e, m, in, surfaces, stager);
    } catch (const sim::StructuredException&) {
        Finding("a structured exception got past the guard", e.name);
    }
    m.stager = nullptr;
    stager.CheckGuarded(m);
    if (m.open_handles() != 0) {
        char what[240];
        std::snprintf(what, sizeof(what),
                      "left open: %d keys, %d searches, %d blocks, %d device contexts, %d Internet handles, "
                      "%d snapshots, %d libraries, %d files",
                      m.open_keys, m.open_searches, m.live_blocks, m.open_dcs, m.open_internet_handles,
                      m.open_snapshots, m.open_libraries, m.open_files);
        Finding(what, e.name);
    }
}

}  // namespace fuzz
