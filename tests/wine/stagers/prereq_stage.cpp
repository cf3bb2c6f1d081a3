#include "prereq_stage.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

namespace wstage {

namespace {

const char* const kLadderFiles[] = {"ddraw.dll", "d3drg8x.dll", "dplayx.dll", "dinput.dll",
                                    "d3d8.dll",  "mpg2splt.ax", "dpnet.dll",  "d3d9.dll"};
const char* const kWineDirectXDlls[] = {"ddraw", "d3d8", "d3d9", "dinput", "dplayx", "dpnet"};
const char kWineDllOverrides[] = "Software\\Wine\\DllOverrides";
const char kSavedSuffix[] = ".rovendal-saved";
const char kProfileList[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
const char kUserShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

bool ParseVersion(const std::string& dotted, DWORD* ms, DWORD* ls) {
    unsigned a, b, c, d;
    char extra;
    if (std::sscanf(dotted.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4) return false;
    if (a > 0xFFFF || b > 0xFFFF || c > 0xFFFF || d > 0xFFFF) return false;
    *ms = (a << 16) | b;
    *ls = (c << 16) | d;
    return true;
}

// VS_VERSIONINFO with its fixed record and no children: the root block that
// GetFileVersionInfoA / VerQueryValueA("\\") read.
std::vector<BYTE> VersionBlock(DWORD ms, DWORD ls) {
    VS_FIXEDFILEINFO fixed = {};
    fixed.dwSignature = 0xFEEF04BD;
    fixed.dwStrucVersion = 0x00010000;
    fixed.dwFileVersionMS = fixed.dwProductVersionMS = ms;
    fixed.dwFileVersionLS = fixed.dwProductVersionLS = ls;
    fixed.dwFileFlagsMask = VS_FFI_FILEFLAGSMASK;
    fixed.dwFileOS = VOS_NT_WINDOWS32;
    fixed.dwFileType = VFT_DLL;

    static const WCHAR kKey[] = L"VS_VERSION_INFO";
    std::vector<BYTE> block(6);
    block.insert(block.end(), reinterpret_cast<const BYTE*>(kKey), reinterpret_cast<const BYTE*>(kKey) + sizeof(kKey));
    while (block.size() % 4 != 0) block.push_back(0);
    block.insert(block.end(), reinterpret_cast<const BYTE*>(&fixed),
                 reinterpret_cast<const BYTE*>(&fixed) + sizeof(fixed));
    WORD length = static_cast<WORD>(block.size());
    WORD value_length = sizeof(fixed);
    std::memcpy(&block[0], &length, 2);
    std::memcpy(&block[2], &value_length, 2);  // wType 0: binary
    return block;
}

bool ReadsBack(const std::string& path, DWORD ms, DWORD ls) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    if (size == 0) return false;
    std::vector<BYTE> block(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    return GetFileVersionInfoA(path.c_str(), 0, size, block.data()) &&
           VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) && fixed != nullptr &&
           fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls;
}

std::string ProgramDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path, n);
    return dir.substr(0, dir.find_last_of('\\'));
}

int ProcessPixelsPerInch() {
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return 0;
    int x = GetDeviceCaps(dc, LOGPIXELSX);
    DeleteDC(dc);
    return x;
}

std::string RealFolder(int csidl) {
    char path[MAX_PATH] = "";
    return SHGetSpecialFolderPathA(nullptr, path, csidl, FALSE) ? path : "";
}

}  // namespace

int LoopbackSitePort() {
    const char prefix[] = "http://127.0.0.1:";
    if (std::strncmp(cat::kMakerSite, prefix, sizeof(prefix) - 1) != 0) return 0;
    int port = std::atoi(cat::kMakerSite + sizeof(prefix) - 1);
    return port > 0 && port < 65536 ? port : 0;
}

std::string WhyNotCallable(const std::string& export_name) {
    if (export_name == "_CheckInternetConnection@4" || export_name == "_ConnectToInternet@4") {
        if (LoopbackSitePort() != 0) return "";
        return std::string("it probes the build's maker site ") + cat::kMakerSite +
               ", not http://127.0.0.1:PORT; the Wine tests reach no other address";
    }
    static const char* const page_entries[] = {"_ViewNewPVUserInfo@4", "_ViewNewUserInfoUpgrade@4",
                                               "_ViewNewUserInfoLiranova@4", "_ViewNewUserInfoGeneral@4",
                                               "_LaunchDirectXRedirect@4"};
    for (const char* page_entry : page_entries) {
        if (export_name != page_entry) continue;
        for (const char* site : {cat::kMakerSite, cat::kDistributorSite}) {
            if (std::strncmp(site, "http://127.0.0.1:", 17) != 0) {
                return std::string("it opens pages of the build's site ") + site +
                       ", not http://127.0.0.1:PORT; the Wine tests reach no other address";
            }
        }
    }
    return "";
}

PrereqMachine::PrereqMachine() {
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    if (n > 0 && n < MAX_PATH) system_dir_ = dir;
    pixels_per_inch_ = ProcessPixelsPerInch();
}

PrereqMachine::~PrereqMachine() { Reset(); }

std::string PrereqMachine::CannotStage(const scn::Scenario& s) const {
    const scn::Machine& m = s.machine;
    if (m.display && m.display->x != m.display->y) return "LogPixels sets one density for both directions";
    if (m.network) {
        if (!m.network->connected) return "Wine reports a connection unless the whole session runs without a network";
        if (m.network->open_fails) return "InternetOpenA cannot be made to fail here";
        if (m.network->raise != scn::Network::Nowhere) return "only the simulated Internet library raises on request";
    }
    std::string refusal = WhyNotCallable(s.call.entry);
    if (!refusal.empty()) return refusal;
    for (const scn::SpecialFolder& f : m.folders) {
        if (f.csidl == CSIDL_PROGRAM_FILES) {
            if (_stricmp(f.path.c_str(), RealFolder(CSIDL_PROGRAM_FILES).c_str()) != 0 || !f.exists) {
                return "program files lies where Wine puts it: " + RealFolder(CSIDL_PROGRAM_FILES);
            }
        } else if (f.csidl == CSIDL_PROFILE) {
            if (!f.exists || f.path.empty() || f.path.back() == '\\' || f.path.find('\\') == std::string::npos) {
                return "Wine gives the profile folder as an existing path without trailing backslashes";
            }
        } else if (f.csidl != CSIDL_LOCAL_APPDATA && f.csidl != CSIDL_PERSONAL) {
            return "folder " + std::to_string(f.csidl) + " is not staged here";
        }
    }
    DWORD ms, ls;
    for (const scn::SystemFile& f : m.system_files) {
        if (f.file_version && !ParseVersion(*f.file_version, &ms, &ls)) return "not a version: " + *f.file_version;
    }
    if (system_dir_.empty()) return "no system directory";
    return "";
}

bool PrereqMachine::NeedsNewProcess(const scn::Scenario& s) const {
    return s.machine.display && s.machine.display->x != pixels_per_inch_;
}

bool PrereqMachine::Fail(const std::string& what) {
    error_ = what;
    return false;
}

bool PrereqMachine::SetValue(HKEY root, const std::string& key, const std::string& name, DWORD type, const void* data,
                             DWORD size) {
    HKEY k;
    if (RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr) !=
        ERROR_SUCCESS) {
        return Fail("cannot open " + key);
    }
    SavedValue saved{root, key, name, false, 0, {}};
    DWORD old_size = 0;
    if (RegQueryValueExA(k, name.c_str(), nullptr, &saved.type, nullptr, &old_size) == ERROR_SUCCESS) {
        saved.existed = true;
        saved.data.resize(old_size);
        RegQueryValueExA(k, name.c_str(), nullptr, &saved.type, saved.data.data(), &old_size);
    }
    LONG rc = RegSetValueExA(k, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS) return Fail("cannot write " + key + "\\" + name);
    saved_.push_back(saved);
    return true;
}

bool PrereqMachine::StageSystemFiles(const std::vector<scn::SystemFile>& files) {
    // Wine answers for its own DLLs unless told to take the files on disk.
    for (const char* name : kWineDirectXDlls) {
        if (!SetValue(HKEY_CURRENT_USER, kWineDllOverrides, name, REG_SZ, "native", sizeof("native"))) return false;
    }
    // Every ladder file goes aside first; the listed ones come back as staged.
    for (const char* name : kLadderFiles) {
        std::string path = system_dir_ + "\\" + name;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        if (!MoveFileExA(path.c_str(), (path + kSavedSuffix).c_str(), MOVEFILE_REPLACE_EXISTING)) {
            return Fail("cannot move " + path + " aside");
        }
        moved_.push_back(path);
    }
    const std::string model = ProgramDir() + "\\version_template.dll";
    for (const scn::SystemFile& f : files) {
        std::string path = system_dir_ + "\\" + f.name;
        written_.push_back(path);
        if (!f.file_version) {
            // A file the version functions find no resource in.
            HANDLE h =
                CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) return Fail("cannot write " + path);
            DWORD done = 0;
            WriteFile(h, "no version resource", 19, &done, nullptr);
            CloseHandle(h);
            continue;
        }
        DWORD ms = 0, ls = 0;
        ParseVersion(*f.file_version, &ms, &ls);
        if (!CopyFileA(model.c_str(), path.c_str(), FALSE)) return Fail("cannot copy " + model + " to " + path);
        std::vector<BYTE> block = VersionBlock(ms, ls);
        HANDLE update = BeginUpdateResourceA(path.c_str(), TRUE);
        if (update == nullptr ||
            !UpdateResourceA(update, RT_VERSION, MAKEINTRESOURCEA(VS_VERSION_INFO),
                             MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), block.data(),
                             static_cast<DWORD>(block.size())) ||
            !EndUpdateResourceA(update, FALSE)) {
            if (update != nullptr) EndUpdateResourceA(update, TRUE);
            return Fail("cannot stamp " + path);
        }
        if (!ReadsBack(path, ms, ls)) {
            return Fail("the stamped version of " + path +
                        " does not read back (is the native override "
                        "in HKCU\\Software\\Wine\\DllOverrides honoured?)");
        }
    }
    return true;
}

bool PrereqMachine::StageFolders(const std::vector<scn::SpecialFolder>& folders) {
    for (const scn::SpecialFolder& f : folders) {
        if (f.csidl == CSIDL_PROGRAM_FILES) continue;  // the real one, checked by CannotStage
        if (f.csidl == CSIDL_PROFILE) {
            if (!StageProfile(f.path)) return false;
            continue;
        }
        const char* name = f.csidl == CSIDL_LOCAL_APPDATA ? "Local AppData" : "Personal";
        if (!SetValue(HKEY_CURRENT_USER, kUserShellFolders, name, REG_EXPAND_SZ, f.path.c_str(),
                      static_cast<DWORD>(f.path.size() + 1))) {
            return false;
        }
        folders_.push_back(f.path);
        if (f.exists) {
            int rc = SHCreateDirectoryExA(nullptr, f.path.c_str(), nullptr);
            if (rc != ERROR_SUCCESS && rc != ERROR_ALREADY_EXISTS) return Fail("cannot make " + f.path);
        } else if (GetFileAttributesA(f.path.c_str()) != INVALID_FILE_ATTRIBUTES && !RemoveDirectoryA(f.path.c_str())) {
            return Fail("cannot remove " + f.path + " for a folder not made yet");
        }
    }
    return true;
}

// Wine puts the user's profile folder in ProfileList's "ProfilesDirectory",
// named after the user: the scenario's folder gives the profiles directory,
// and the user's own folder is made beside it.
bool PrereqMachine::StageProfile(const std::string& path) {
    const std::string parent = path.substr(0, path.rfind('\\'));
    if (!SetValue(HKEY_LOCAL_MACHINE, kProfileList, "ProfilesDirectory", REG_EXPAND_SZ, parent.c_str(),
                  static_cast<DWORD>(parent.size() + 1))) {
        return false;
    }
    char user[256];
    DWORD size = sizeof(user);
    if (!GetUserNameA(user, &size)) return Fail("no user name");
    const std::string own = parent + "\\" + user;
    folders_.push_back(own);
    int rc = SHCreateDirectoryExA(nullptr, own.c_str(), nullptr);
    if (rc != ERROR_SUCCESS && rc != ERROR_ALREADY_EXISTS) return Fail("cannot make " + own);
    return true;
}

bool PrereqMachine::StageNetwork(const scn::Network& network) {
    if (!network.site_answers) return true;  // nobody listens: the port is closed
    // The port may still be held for a moment by the site of the scenario
    // before, ended just now: a site that cannot listen yet is tried again.
    for (int attempt = 1;; ++attempt) {
        if (StartSite()) return true;
        if (attempt == 3)
            return Fail("the site's process did not listen on 127.0.0.1:" + std::to_string(LoopbackSitePort()));
        Sleep(1000);
    }
}

bool PrereqMachine::StartSite() {
    // The site runs in a process of its own, so its sockets never count among
    // this process's handles.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE ready = CreateEventA(&inherit, TRUE, FALSE, nullptr);
    if (ready == nullptr) return false;
    std::string command = "\"" + ProgramDir() + "\\site_server.exe\" " + std::to_string(LoopbackSitePort()) + " " +
                          std::to_string(reinterpret_cast<uintptr_t>(ready));
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    STARTUPINFOA si = {sizeof(si)};
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(ready);
        return false;
    }
    CloseHandle(pi.hThread);
    HANDLE either[] = {ready, pi.hProcess};
    DWORD which = WaitForMultipleObjects(2, either, FALSE, 20000);
    CloseHandle(ready);
    if (which != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 0);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hProcess);
        return false;
    }
    site_ = pi.hProcess;
    return true;
}

bool PrereqMachine::Stage(const scn::Scenario& s) {
    const scn::Machine& m = s.machine;
    error_.clear();
    if (m.display) {
        DWORD dpi = static_cast<DWORD>(m.display->x);
        if (!SetValue(HKEY_CURRENT_USER, "Control Panel\\Desktop", "LogPixels", REG_DWORD, &dpi, sizeof(dpi))) {
            return false;
        }
    }
    if (m.network && !StageNetwork(*m.network)) return false;
    if (!StageFolders(m.folders)) return false;
    bool ladder = s.call.entry == "_IsDX9Installed@4" || s.call.entry == "_IsDX9Exists@0" || !m.system_files.empty();
    return !ladder || StageSystemFiles(m.system_files);
}

void PrereqMachine::Reset() {
    if (site_ != nullptr) {
        TerminateProcess(site_, 0);
        WaitForSingleObject(site_, 5000);
        CloseHandle(site_);
        site_ = nullptr;
    }
    for (const std::string& path : written_) DeleteFileA(path.c_str());
    written_.clear();
    for (const std::string& path : moved_)
        MoveFileExA((path + kSavedSuffix).c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    moved_.clear();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        HKEY k;
        if (RegOpenKeyExA(it->root, it->key.c_str(), 0, KEY_WRITE, &k) != ERROR_SUCCESS) continue;
        if (it->existed) {
            RegSetValueExA(k, it->name.c_str(), 0, it->type, it->data.data(), static_cast<DWORD>(it->data.size()));
        } else {
            RegDeleteValueA(k, it->name.c_str());
        }
        RegCloseKey(k);
    }
    saved_.clear();
    // The staged folders and their parents up to the first that is not empty.
    for (std::string path : folders_) {
        while (path.size() > 3 && RemoveDirectoryA(path.c_str())) path = path.substr(0, path.find_last_of('\\'));
    }
    folders_.clear();
}

}  // namespace wstage
