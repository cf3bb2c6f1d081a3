#include "stage.h"

#include <sddl.h>

#include <cstring>

namespace wstage {
namespace {

const char kClassesProducts[] = "Software\\Classes\\Installer\\Products\\";
const char kClassesFeatures[] = "Software\\Classes\\Installer\\Features\\";
const char kUserData[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Installer\\UserData\\";
const char kMachineSid[] = "S-1-5-18";
const char kOtherUserSid[] = "S-1-5-21-0-0-0-1000";
// A key path in a component's record: a plain path means "local", two digits
// first mean "run from source".
const char kLocalKeyPath[] = "C:\\Program Files\\Rovendal Check\\app.exe";
const char kSourceKeyPath[] = "01\\SOFTWARE\\Rovendal Check\\app";

bool ParseGuid(const std::string& braced, unsigned char bytes[16]) {
    // Field layout of the text: 8-4-4-4-12 hex digits.
    if (braced.size() != 38 || braced[0] != '{' || braced[37] != '}') return false;
    static const int dash[] = {9, 14, 19, 24};
    for (int d : dash)
        if (braced[d] != '-') return false;
    std::string hex;
    for (size_t i = 1; i < 37; ++i)
        if (braced[i] != '-') hex += braced[i];
    if (hex.size() != 32) return false;
    unsigned char text[16];
    for (int i = 0; i < 16; ++i) {
        unsigned v = 0;
        for (int k = 0; k < 2; ++k) {
            char c = hex[2 * i + k];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= c - '0';
            else if (c >= 'a' && c <= 'f')
                v |= c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                v |= c - 'A' + 10;
            else
                return false;
        }
        text[i] = static_cast<unsigned char>(v);
    }
    // In memory: Data1 (4), Data2 (2) and Data3 (2) little-endian, Data4 as written.
    const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    for (int i = 0; i < 16; ++i) bytes[i] = text[order[i]];
    return true;
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::string Squished(const std::string& braced) {
    unsigned char b[16];
    if (!ParseGuid(braced, b)) return "";
    // Each byte in memory order, low nibble first.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        out += hex[b[i] & 15];
        out += hex[b[i] >> 4];
    }
    return out;
}

std::string Packed85(const std::string& braced) {
    static const char table[] = "!$%&'()*+,-.0123456789=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz{}~";
    unsigned char b[16];
    if (!ParseGuid(braced, b)) return "";
    std::string out;
    for (int w = 0; w < 4; ++w) {
        unsigned long x =
            b[4 * w] | (b[4 * w + 1] << 8) | (b[4 * w + 2] << 16) | (static_cast<unsigned long>(b[4 * w + 3]) << 24);
        for (int k = 0; k < 5; ++k) {
            out += table[x % 85];
            x /= 85;
        }
    }
    return out;
}

bool Machine::Fail(const std::string& what, LONG code) {
    error_ = what + " (error " + std::to_string(code) + ")";
    return false;
}

void Machine::Remember(HKEY root, const std::string& path, REGSAM view) {
    for (const Staged& s : staged_)
        if (s.root == root && s.view == view && Lower(s.path) == Lower(path)) return;
    staged_.push_back({root, path, view});
}

bool Machine::Create(HKEY root, const std::string& path, REGSAM view, HKEY* out) {
    // The first missing component is the top of what this stage adds.
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('\\', pos + 1);
        std::string prefix = path.substr(0, pos);
        HKEY k;
        if (RegOpenKeyExA(root, prefix.c_str(), 0, KEY_READ | view, &k) == ERROR_SUCCESS) {
            RegCloseKey(k);
            continue;
        }
        Remember(root, prefix, view);
        break;
    }
    LONG rc = RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view, nullptr, out, nullptr);
    if (rc != ERROR_SUCCESS) return Fail("cannot create " + path, rc);
    return true;
}

bool Machine::Key(HKEY root, const std::string& path, REGSAM view) {
    HKEY k;
    if (!Create(root, path, view, &k)) return false;
    RegCloseKey(k);
    return true;
}

bool Machine::StringValue(HKEY root, const std::string& path, const std::string& name, const std::string& value,
                          REGSAM view) {
    HKEY k;
    if (!Create(root, path, view, &k)) return false;
    LONG rc = RegSetValueExA(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>(value.size() + 1));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS || Fail("cannot write " + path + "\\" + name, rc);
}

bool Machine::Value(HKEY root, const std::string& path, const std::string& name, DWORD type, const std::string& bytes) {
    HKEY k;
    if (!Create(root, path, kLibraryView, &k)) return false;
    LONG rc = RegSetValueExA(k, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size()));
    RegCloseKey(k);
    return rc == ERROR_SUCCESS || Fail("cannot write " + path + "\\" + name, rc);
}

bool Machine::DwordValue(HKEY root, const std::string& path, const std::string& name, DWORD value, REGSAM view) {
    HKEY k;
    if (!Create(root, path, view, &k)) return false;
    LONG rc = RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS || Fail("cannot write " + path + "\\" + name, rc);
}

static LONG SetDacl(HKEY root, const std::string& path, const char* sddl) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr))
        return static_cast<LONG>(GetLastError());
    HKEY k;
    LONG rc = RegOpenKeyExA(root, path.c_str(), 0, WRITE_DAC | kLibraryView, &k);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetKeySecurity(k, DACL_SECURITY_INFORMATION, sd);
        RegCloseKey(k);
    }
    LocalFree(sd);
    return rc;
}

bool Machine::DenyWrite(HKEY root, const std::string& path) {
    if (!Key(root, path)) return false;
    // Everyone may read; nobody may write (the owner may still change the DACL).
    LONG rc = SetDacl(root, path, "D:P(A;;KR;;;WD)");
    if (rc != ERROR_SUCCESS) return Fail("cannot take write access from " + path, rc);
    locked_.push_back({root, path});
    // Prove it: a read-write open must now be refused.
    HKEY k;
    rc = RegOpenKeyExA(root, path.c_str(), 0, KEY_READ | KEY_WRITE | kLibraryView, &k);
    if (rc == ERROR_SUCCESS) {
        RegCloseKey(k);
        return Fail("write access to " + path + " is still granted", 0);
    }
    return true;
}

bool Machine::Product(const std::string& code, int state) {
    std::string sq = Squished(code);
    if (sq.empty()) return Fail("not a braced GUID: " + code, 0);
    const std::string classes = std::string(kClassesProducts) + sq;
    const std::string mine = std::string(kUserData) + kMachineSid + "\\Products\\" + sq + "\\InstallProperties";
    const std::string other = std::string(kUserData) + kOtherUserSid + "\\Products\\" + sq + "\\InstallProperties";
    switch (state) {
        case 5:
            return Key(HKEY_LOCAL_MACHINE, classes, kInstallerView) &&
                   DwordValue(HKEY_LOCAL_MACHINE, mine, "WindowsInstaller", 1, kInstallerView);
        case 1:
            return Key(HKEY_LOCAL_MACHINE, classes, kInstallerView);
        case 2:
            return DwordValue(HKEY_LOCAL_MACHINE, other, "WindowsInstaller", 1, kInstallerView);
        case -1:
            return true;
        default:
            return Fail("product state " + std::to_string(state) + " cannot be staged", 0);
    }
}

bool Machine::Feature(const std::string& code, const std::string& feature, int state) {
    std::string sq = Squished(code);
    if (sq.empty()) return Fail("not a braced GUID: " + code, 0);
    if (state == -1) return true;  // a feature the installer does not know
    // The feature's one component, made up from the product code so that two
    // staged products never share it.
    std::string component = code;
    component[1] = component[1] == 'C' ? 'D' : 'C';
    const std::string features = std::string(kUserData) + kMachineSid + "\\Products\\" + sq + "\\Features";
    const std::string comp = std::string(kUserData) + kMachineSid + "\\Components\\" + Squished(component);
    const std::string classes = std::string(kClassesFeatures) + sq;
    switch (state) {
        case 3:
        case 4:
            return StringValue(HKEY_LOCAL_MACHINE, classes, feature, "", kInstallerView) &&
                   StringValue(HKEY_LOCAL_MACHINE, features, feature, Packed85(component), kInstallerView) &&
                   StringValue(HKEY_LOCAL_MACHINE, comp, sq, state == 3 ? kLocalKeyPath : kSourceKeyPath,
                               kInstallerView);
        case 1:
            return StringValue(HKEY_LOCAL_MACHINE, classes, feature, "", kInstallerView);
        case 2: {
            HKEY k;
            if (!Create(HKEY_LOCAL_MACHINE, classes, kInstallerView, &k)) return false;
            static const BYTE absent[] = {0x06, 0x00};
            LONG rc = RegSetValueExA(k, feature.c_str(), 0, REG_BINARY, absent, sizeof absent);
            RegCloseKey(k);
            return rc == ERROR_SUCCESS || Fail("cannot write " + classes, rc);
        }
        default:
            return Fail("feature state " + std::to_string(state) + " cannot be staged", 0);
    }
}

// --- files -------------------------------------------------------------------

// "C:\a\\b" -> L"\\?\C:\a\b": the long-path form, separators single.
std::wstring LongPath(const std::string& path) {
    std::wstring out = L"\\\\?\\";
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '\\' && !out.empty() && out.back() == L'\\' && out.size() > 4) continue;
        out += static_cast<wchar_t>(static_cast<unsigned char>(path[i]));
    }
    return out;
}

namespace {

bool ParseVersion(const std::string& text, DWORD* ms, DWORD* ls) {
    unsigned v[4] = {0, 0, 0, 0};
    int n = 0;
    size_t i = 0;
    while (n < 4) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        unsigned x = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') x = x * 10 + (text[i++] - '0');
        v[n++] = x & 0xFFFF;
        if (i < text.size() && text[i] == '.')
            ++i;
        else
            break;
    }
    if (i != text.size()) return false;
    *ms = (v[0] << 16) | v[1];
    *ls = (v[2] << 16) | v[3];
    return true;
}

// A version resource holding only the fixed record.
std::string VersionBlock(DWORD file_ms, DWORD file_ls, DWORD product_ms, DWORD product_ls) {
    VS_FIXEDFILEINFO fixed = {};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileVersionMS = file_ms;
    fixed.dwFileVersionLS = file_ls;
    fixed.dwProductVersionMS = product_ms;
    fixed.dwProductVersionLS = product_ls;
    fixed.dwFileOS = VOS__WINDOWS32;
    fixed.dwFileType = VFT_APP;
    static const wchar_t key[] = L"VS_VERSION_INFO";
    std::string block(6, '\0');
    block.append(reinterpret_cast<const char*>(key), sizeof key);
    while (block.size() % 4) block += '\0';
    block.append(reinterpret_cast<const char*>(&fixed), sizeof fixed);
    WORD header[3] = {static_cast<WORD>(block.size()), static_cast<WORD>(sizeof fixed), 0};
    block.replace(0, 6, reinterpret_cast<const char*>(header), 6);
    return block;
}

}  // namespace

bool Machine::File(const std::string& path, const std::string& product_version, const std::string& file_version,
                   const std::string& base) {
    const std::wstring full = LongPath(path);
    const bool folder = full.back() == L'\\';
    // Make the parents (and the folder itself), remembering the top-most one made.
    for (size_t pos = 7; pos < full.size(); ++pos) {  // past "\\?\C:\"
        if (full[pos] != L'\\') continue;
        std::wstring dir = full.substr(0, pos);
        if (CreateDirectoryW(dir.c_str(), nullptr)) {
            bool inside = false;
            for (const std::wstring& f : folders_) inside = inside || dir.compare(0, f.size() + 1, f + L"\\") == 0;
            if (!inside) folders_.push_back(dir);
        } else if (GetLastError() != ERROR_ALREADY_EXISTS) {
            return Fail("cannot make the folder of " + path, static_cast<LONG>(GetLastError()));
        }
    }
    if (folder) return true;

    if (product_version.empty()) {
        HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return Fail("cannot create " + path, static_cast<LONG>(GetLastError()));
        CloseHandle(h);
        return true;
    }

    DWORD pms, pls, fms, fls;
    if (!ParseVersion(product_version, &pms, &pls) ||
        !ParseVersion(file_version.empty() ? product_version : file_version, &fms, &fls))
        return Fail("not a dotted version: " + product_version + " / " + file_version, 0);
    // Stamp a copy in a short path, then move it into place (the resource
    // functions take no long paths).
    char temp_dir[MAX_PATH], temp[MAX_PATH];
    GetTempPathA(sizeof temp_dir, temp_dir);
    GetTempFileNameA(temp_dir, "rov", 0, temp);
    if (!CopyFileA(base.c_str(), temp, FALSE)) return Fail("cannot copy " + base, static_cast<LONG>(GetLastError()));
    std::string block = VersionBlock(fms, fls, pms, pls);
    HANDLE update = BeginUpdateResourceA(temp, FALSE);
    bool stamped =
        update && UpdateResourceA(update, RT_VERSION, MAKEINTRESOURCEA(1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                  &block[0], static_cast<DWORD>(block.size()));
    if (update && !EndUpdateResourceA(update, !stamped)) stamped = false;
    if (!stamped) {
        DeleteFileA(temp);
        return Fail("cannot stamp a version on " + path, static_cast<LONG>(GetLastError()));
    }
    std::wstring wide_temp(temp, temp + std::strlen(temp));
    if (!MoveFileExW(wide_temp.c_str(), full.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        DWORD e = GetLastError();
        DeleteFileA(temp);
        return Fail("cannot place " + path, static_cast<LONG>(e));
    }
    return true;
}

namespace {
// A staged path for the wide file functions, without a folder's final backslash.
std::wstring Entry(const std::string& path) {
    std::wstring full = LongPath(path);
    if (full.back() == L'\\') full.pop_back();
    return full;
}
}  // namespace

bool Machine::Attributes(const std::string& path, DWORD attributes) {
    if (!SetFileAttributesW(Entry(path).c_str(), attributes))
        return Fail("cannot set the attributes of " + path, static_cast<LONG>(GetLastError()));
    return true;
}

bool Machine::Times(const std::string& path, const FILETIME& when) {
    HANDLE h = CreateFileW(Entry(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return Fail("cannot open " + path + " to set its times", static_cast<LONG>(GetLastError()));
    BOOL ok = SetFileTime(h, &when, nullptr, &when);
    CloseHandle(h);
    return ok ? true : Fail("cannot set the times of " + path, static_cast<LONG>(GetLastError()));
}

bool Machine::HoldOpen(const std::string& path) {
    HANDLE h = CreateFileW(Entry(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail("cannot hold " + path + " open", static_cast<LONG>(GetLastError()));
    held_.push_back(h);
    return true;
}

namespace {

// A junction's reparse data (REPARSE_DATA_BUFFER of the driver kit, mount point).
const DWORD kTagMountPoint = 0xA0000003;
struct MountPointData {
    DWORD tag;
    WORD data_length;
    WORD reserved;
    WORD substitute_offset, substitute_length, print_offset, print_length;
    WCHAR names[1024];
};

// Makes dir (which must exist and be empty) a junction to target, a full path;
// 0 or the error.
DWORD MakeJunction(const std::wstring& dir, const std::wstring& target) {
    std::wstring substitute = L"\\??\\" + (target.compare(0, 2, L"\\\\") == 0 ? L"UNC\\" + target.substr(2) : target);
    MountPointData data = {};
    const size_t sub = substitute.size() * 2, print = target.size() * 2;
    if (sub + print + 4 > sizeof data.names) return ERROR_FILENAME_EXCED_RANGE;
    data.tag = kTagMountPoint;
    data.substitute_length = static_cast<WORD>(sub);
    data.print_offset = static_cast<WORD>(sub + 2);
    data.print_length = static_cast<WORD>(print);
    std::memcpy(data.names, substitute.c_str(), sub + 2);
    std::memcpy(reinterpret_cast<char*>(data.names) + sub + 2, target.c_str(), print + 2);
    data.data_length = static_cast<WORD>(8 + sub + 2 + print + 2);
    HANDLE h = CreateFileW(dir.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD got = 0;
    BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &data, 8 + data.data_length, nullptr, 0, &got, nullptr);
    DWORD error = ok ? 0 : GetLastError();
    CloseHandle(h);
    return error;
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// The link itself goes, never what it leads to.
void RemoveLink(const std::wstring& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveDirectoryW(path.c_str());
    else
        DeleteFileW(path.c_str());
}

}  // namespace

std::string CannotMakeLinks(bool symbolic) {
    static std::string why[2];
    static bool tried[2];
    if (tried[symbolic]) return why[symbolic];
    tried[symbolic] = true;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + L"rovendal-link-probe";
    const std::wstring target = dir + L"\\target", link = dir + L"\\link";
    CreateDirectoryW(dir.c_str(), nullptr);
    CreateDirectoryW(target.c_str(), nullptr);
    DWORD error = 0;
    if (symbolic) {
        error = CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) ? 0 : GetLastError();
    } else {
        CreateDirectoryW(link.c_str(), nullptr);
        error = MakeJunction(link, target);
    }
    // Read through a handle: Wine shows a Unix symbolic link as a reparse point
    // by name only.
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    HANDLE h = CreateFileW(link.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info)) attributes = info.dwFileAttributes;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    const char* call = symbolic ? "CreateSymbolicLinkW" : "FSCTL_SET_REPARSE_POINT";
    if (error != 0)
        why[symbolic] = std::string("this machine makes no ") + (symbolic ? "symbolic link" : "junction") + ": " +
                        call + " fails with error " + std::to_string(error) +
                        (symbolic ? "" : " (Wine 8's mklink /J fails likewise)");
    else if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        why[symbolic] = std::string("this machine makes no ") + (symbolic ? "symbolic link" : "junction") + ": " +
                        call + " reports success but leaves no reparse point";
    const DWORD there = GetFileAttributesW(link.c_str());
    if (there != INVALID_FILE_ATTRIBUTES) RemoveLink(link, there);
    RemoveDirectoryW(target.c_str());
    RemoveDirectoryW(dir.c_str());
    return why[symbolic];
}

static void RemoveTree(const std::wstring& dir);

bool Machine::Link(const std::string& path, const std::string& target, bool symbolic, bool denies_listing) {
    const bool folder = !path.empty() && path.back() == '\\';
    // The parents, through File's own bookkeeping; the link itself replaces whatever is there.
    const size_t cut = path.find_last_of('\\', folder ? path.size() - 2 : std::string::npos);
    if (cut == std::string::npos || !File(path.substr(0, cut + 1), "", "", "")) return false;
    const std::wstring entry = Entry(path);
    const DWORD there = GetFileAttributesW(entry.c_str());
    if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_REPARSE_POINT))
        RemoveLink(entry, there);
    else if (there != INVALID_FILE_ATTRIBUTES && (there & FILE_ATTRIBUTE_DIRECTORY))
        RemoveTree(entry);
    else if (there != INVALID_FILE_ATTRIBUTES)
        DeleteFileW(entry.c_str());
    DWORD error = 0;
    if (symbolic) {
        const std::wstring to = Wide(target);
        error = CreateSymbolicLinkW(entry.c_str(), to.c_str(), folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0)
                    ? 0
                    : GetLastError();
    } else if (!CreateDirectoryW(entry.c_str(), nullptr)) {
        error = GetLastError();
    } else {
        error = MakeJunction(entry, Wide(target));
    }
    if (error != 0) return Fail("cannot make a link at " + path, static_cast<LONG>(error));
    if (denies_listing) {
        PSECURITY_DESCRIPTOR sd = nullptr;
        // Everyone may do anything but list it (FILE_LIST_DIRECTORY, 0x1).
        bool ok = ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(D;;0x1;;;WD)(A;;FA;;;WD)", SDDL_REVISION_1,
                                                                       &sd, nullptr) &&
                  SetFileSecurityW(entry.c_str(), DACL_SECURITY_INFORMATION, sd);
        error = ok ? 0 : GetLastError();
        if (sd) LocalFree(sd);
        if (!ok) return Fail("cannot deny listing " + path, static_cast<LONG>(error));
    }
    return true;
}

static void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = dir + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                RemoveLink(child, fd.dwFileAttributes);
                continue;
            }
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(find, &fd));
        FindClose(find);
    }
    SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(dir.c_str());
}

void Machine::Reset() {
    for (HANDLE h : held_) CloseHandle(h);
    held_.clear();
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveTree(*it);
    folders_.clear();
    for (const Staged& s : locked_) SetDacl(s.root, s.path, "D:P(A;;KA;;;WD)");
    locked_.clear();
    for (auto it = staged_.rbegin(); it != staged_.rend(); ++it) {
        HKEY parent;
        size_t cut = it->path.rfind('\\');
        std::string up = cut == std::string::npos ? "" : it->path.substr(0, cut);
        std::string leaf = cut == std::string::npos ? it->path : it->path.substr(cut + 1);
        if (RegOpenKeyExA(it->root, up.c_str(), 0, KEY_ALL_ACCESS | it->view, &parent) == ERROR_SUCCESS) {
            RegDeleteTreeA(parent, leaf.c_str());
            RegDeleteKeyExA(parent, leaf.c_str(), it->view, 0);
            RegCloseKey(parent);
        }
    }
    staged_.clear();
    error_.clear();
}

}  // namespace wstage
