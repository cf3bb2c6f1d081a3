#include "scenario_stage.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace wstage {
namespace {

bool StageableProduct(int32_t s) { return s == 5 || s == 2 || s == 1 || s == -1; }
bool StageableFeature(int32_t s) { return s == 3 || s == 4 || s == 2 || s == 1 || s == -1; }

void RootAndPath(plat::RegRoot root, const std::string& path, HKEY* key, std::string* full) {
    switch (root) {
        case plat::RegRoot::ClassesRoot:
            // The machine part of the merged view; Wine shows no per-user classes.
            *key = HKEY_LOCAL_MACHINE;
            *full = "Software\\Classes\\" + path;
            return;
        case plat::RegRoot::CurrentUser:
            *key = HKEY_CURRENT_USER;
            *full = path;
            return;
        default:
            *key = HKEY_LOCAL_MACHINE;
            *full = path;
    }
}

// The program copied for every versioned file: stamp_base.exe beside this one.
const std::string& StampBase() {
    static std::string base;
    if (base.empty()) {
        char self[MAX_PATH];
        GetModuleFileNameA(nullptr, self, sizeof self);
        base = self;
        base = base.substr(0, base.rfind('\\') + 1) + "stamp_base.exe";
    }
    return base;
}

}  // namespace

std::string CannotStage(const scn::Scenario& s) {
    if (!s.wine_skip.empty()) return s.wine_skip;
    for (const scn::Product& p : s.machine.products)
        if (!StageableProduct(p.state))
            return "the installer reports product state " + std::to_string(p.state) +
                   " only for broken registrations, which cannot be staged through the registry";
    for (const scn::Feature& f : s.machine.features)
        if (!StageableFeature(f.state))
            return "feature state " + std::to_string(f.state) + " cannot be staged through the registry";
    for (const scn::File& f : s.machine.files) {
        if (f.attributes_fixed) return "an attribute change cannot be made to fail here";
        if (!f.link_target.empty() && !CannotMakeLinks(f.symbolic_link).empty())
            return CannotMakeLinks(f.symbolic_link);
    }
    return "";
}

// Staged files were made an hour before the call, so a time set by the call stands out.
FILETIME StagedTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= 3600ull * 10000000ull;
    return FILETIME{t.LowPart, t.HighPart};
}

bool Stage(Machine& m, const scn::Machine& w, std::string* error) {
    bool ok = true;
    const FILETIME staged = StagedTime();
    for (const scn::File& f : w.files) {
        const bool folder = !f.path.empty() && f.path.back() == '\\';
        if (!f.link_target.empty()) {
            ok = ok && m.Link(f.path, f.link_target, f.symbolic_link, f.denies_listing);
            continue;
        }
        ok = ok && m.File(f.path, f.product_version, f.file_version, StampBase());
        ok = ok && (folder || m.Times(f.path, staged));
        ok = ok && (f.attributes == 0 || m.Attributes(f.path, f.attributes));
        ok = ok && (!f.in_use || m.HoldOpen(f.path));
    }
    for (const scn::Product& p : w.products) ok = ok && m.Product(p.code, p.state);
    for (const scn::Feature& f : w.features) ok = ok && m.Feature(f.code, f.feature, f.state);
    for (const scn::RegValue& v : w.values) {
        HKEY root;
        std::string path;
        RootAndPath(v.root, v.key, &root, &path);
        ok = ok && m.Value(root, path, v.name, v.type, v.bytes);
    }
    for (const scn::RegKey& k : w.keys) {
        HKEY root;
        std::string path;
        RootAndPath(k.root, k.path, &root, &path);
        ok = ok && (k.deny_write ? m.DenyWrite(root, path) : m.Key(root, path));
    }
    if (!ok) *error = m.Error();
    return ok;
}

namespace {

uint64_t Ticks(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

std::string Hex(DWORD v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(v));
    return text;
}

}  // namespace

std::string CheckAfter(const scn::Scenario& s, const FILETIME& before, const FILETIME& after) {
    std::string wrong = CheckRegistry(s.expect);
    for (const scn::FileAfter& f : s.expect.files) {
        std::wstring wide = LongPath(f.path);
        if (wide.back() == L'\\') wide.pop_back();
        WIN32_FILE_ATTRIBUTE_DATA data;
        DWORD attributes = GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data) ? data.dwFileAttributes
                                                                                            : INVALID_FILE_ATTRIBUTES;
        // Wine shows a file left with no attribute as archive, not as normal.
        const bool wine_normal = f.attributes == FILE_ATTRIBUTE_NORMAL && attributes == FILE_ATTRIBUTE_ARCHIVE;
        if (attributes != f.attributes && !wine_normal)
            wrong += " " + f.path + " has attributes " + Hex(attributes) + ", expected " + Hex(f.attributes) + ";";
        if (attributes == INVALID_FILE_ATTRIBUTES || !f.stamped) continue;
        // The creation time is not compared: Wine moves it with the last-write time.
        const uint64_t written = Ticks(data.ftLastWriteTime);
        const uint64_t slack = 20000000;  // 2 s of file-system time granularity
        bool during = written + slack >= Ticks(before) && written <= Ticks(after) + slack;
        if (during != *f.stamped)
            wrong += " " + f.path + (during ? " got a new last-write time;" : " kept its last-write time;");
    }
    return wrong;
}

namespace {

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && _strnicmp(text.c_str(), prefix.c_str(), prefix.size()) == 0 &&
           (text.size() == prefix.size() || text[prefix.size()] == '\\');
}

// A key the scenario stages, or one holding a staged value, lies at or below path.
bool StagesBelow(const scn::Machine& w, plat::RegRoot root, const std::string& path) {
    for (const scn::RegKey& k : w.keys)
        if (k.root == root && StartsWithNoCase(k.path, path)) return true;
    for (const scn::RegValue& v : w.values)
        if (v.root == root && StartsWithNoCase(v.key, path)) return true;
    return false;
}

}  // namespace

bool Finds(const scn::Scenario& s) {
    bool finds = s.expect.result && *s.expect.result != 0;
    for (const scn::Property& p : s.expect.properties) finds = finds || !p.value.empty();
    for (const scn::ValueAfter& v : s.expect.values) finds = finds || v.type.has_value();
    for (const scn::KeyAfter& k : s.expect.keys) finds = finds || (!k.exists && StagesBelow(s.machine, k.root, k.path));
    return finds || !s.expect.shell_calls.empty();
}

namespace {

// Seconds since 1970-01-01 UTC by this machine's clock.
long long SecondsNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    unsigned long long t = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return static_cast<long long>((t - 116444736000000000ull) / 10000000ull);
}

std::string Named(const std::string& key, const std::string& name) {
    return key + (name.empty() ? " (default value)" : "\\" + name);
}

}  // namespace

std::string CheckRegistry(const scn::Expect& e) {
    std::string wrong;
    for (const scn::KeyAfter& k : e.keys) {
        HKEY root, key;
        std::string path;
        RootAndPath(k.root, k.path, &root, &path);
        bool exists = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | kLibraryView, &key) == ERROR_SUCCESS;
        if (exists) RegCloseKey(key);
        if (exists != k.exists) wrong += " key " + k.path + (k.exists ? " is missing;" : " must not be there;");
    }
    for (const scn::ValueAfter& v : e.values) {
        HKEY root, key;
        std::string path;
        RootAndPath(v.root, v.key, &root, &path);
        std::string data;
        DWORD type = 0;
        bool found = false;
        if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | kLibraryView, &key) == ERROR_SUCCESS) {
            DWORD size = 0;
            if (RegQueryValueExA(key, v.name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
                data.resize(size);
                found = RegQueryValueExA(key, v.name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data[0]),
                                         &size) == ERROR_SUCCESS;
                data.resize(size);
            }
            RegCloseKey(key);
        }
        const std::string what = " " + Named(v.key, v.name);
        if (!v.type) {
            if (found) wrong += what + " must be absent;";
            continue;
        }
        if (!found) {
            wrong += what + " is missing;";
        } else if (type != *v.type) {
            wrong += what + " has type " + std::to_string(type) + ", expected " + std::to_string(*v.type) + ";";
        } else if (v.clock_seconds) {
            long long stamp = -1;
            if (data.size() == 4) {
                DWORD n;
                std::memcpy(&n, data.data(), 4);
                stamp = n;
            }
            long long now = SecondsNow();
            if (stamp < now - 10 || stamp > now + 1)
                wrong += what + " is " + std::to_string(stamp) + " (" + std::to_string(data.size()) +
                         " bytes), the clock says " + std::to_string(now) + ";";
        } else if (data != v.bytes) {
            wrong += what + " is \"" + std::string(data.c_str()) + "\" (" + std::to_string(data.size()) +
                     " bytes), expected \"" + std::string(v.bytes.c_str()) + "\" (" + std::to_string(v.bytes.size()) +
                     " bytes);";
        }
    }
    return wrong;
}

namespace {

// The product family a catalogue label belongs to, for readers.
std::string Family(const std::string& label) {
    static const char* const families[][2] = {
        {"PV_", "Presvia"}, {"VX2", "VANTYX 2"}, {"VX_", "Vantyx"},
        {"MQ_", "Marquel"}, {"HR_", "Holtrun"},  {"ZV_", "Zolvik"},
    };
    for (const auto& f : families)
        if (label.compare(0, std::strlen(f[0]), f[0]) == 0) return f[1];
    return "product";
}

}  // namespace

std::string Describe(const scn::Machine& w) {
    std::string out;
    auto add = [&](const std::string& part) { out += (out.empty() ? "" : ", ") + part; };
    for (const scn::Product& p : w.products) {
        std::string label = "product " + p.code;
        for (int i = 0; i < cat::kProductCount; ++i)
            if (p.code == cat::kProductCode[i])
                label = Family(cat::kProductLabel[i]) + " (" + cat::kProductLabel[i] + ")";
        const char* state = p.state == 5   ? "installed"
                            : p.state == 2 ? "installed for another user"
                            : p.state == 1 ? "advertised"
                                           : "unknown";
        add(label + " " + state);
    }
    for (const scn::Feature& f : w.features)
        add("feature " + f.feature + (f.state == 3 ? " local" : f.state == 4 ? " from source" : " not local"));
    for (const scn::RegKey& k : w.keys)
        add("key " + k.path + (k.deny_write ? " present but closed to writing" : " present"));
    for (const scn::RegValue& v : w.values) {
        std::string text;
        if (v.type == plat::kRegSz)
            text = " = \"" + std::string(v.bytes.c_str()) + "\"";
        else if (v.type == plat::kRegDword && v.bytes.size() == 4)
            text = " = " + std::to_string(static_cast<unsigned char>(v.bytes[0]) |
                                          static_cast<unsigned char>(v.bytes[1]) << 8 |
                                          static_cast<unsigned char>(v.bytes[2]) << 16 |
                                          static_cast<uint32_t>(static_cast<unsigned char>(v.bytes[3])) << 24);
        add(v.key + (v.name.empty() ? " (default value)" : "\\" + v.name) + text);
    }
    for (const scn::File& f : w.files) add(f.path + (f.product_version.empty() ? "" : " version " + f.product_version));
    for (const scn::SystemFile& f : w.system_files)
        add("system " + f.name + (f.file_version ? " version " + *f.file_version : " without a version"));
    if (w.display) add("a screen of " + std::to_string(w.display->x) + " pixels per inch");
    if (w.network)
        add(std::string(w.network->connected ? "online" : "offline") +
            (w.network->site_answers ? ", the maker's site answering" : ""));
    for (const scn::SpecialFolder& f : w.folders) add("folder " + f.path + (f.exists ? "" : " not made yet"));
    return out.empty() ? "nothing staged" : out;
}

}  // namespace wstage
