#include "run/change_record.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "host/import_recorder.h"

namespace run {

namespace {

std::vector<std::string> g_changes;
std::map<HKEY, std::string> g_keys;       // keys the library opened, by handle
std::map<HANDLE, std::string> g_files;    // files and folders it opened, by handle
std::vector<std::string> g_delete_opens;  // opened with the right to delete

std::string Text(const char* s) { return s ? s : "(null)"; }

std::string KeyName(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) return "HKLM";
    if (key == HKEY_CURRENT_USER) return "HKCU";
    if (key == HKEY_CLASSES_ROOT) return "HKCR";
    if (key == HKEY_USERS) return "HKU";
    auto it = g_keys.find(key);
    if (it != g_keys.end()) return it->second;
    char unknown[40];
    std::snprintf(unknown, sizeof unknown, "(key %p)", static_cast<void*>(key));
    return unknown;
}

std::string Below(HKEY key, const char* sub) { return sub && *sub ? KeyName(key) + "\\" + sub : KeyName(key); }

std::string Attributes(DWORD a) {
    if (a == INVALID_FILE_ATTRIBUTES) return "(none)";
    static const struct {
        DWORD bit;
        const char* word;
    } words[] = {
        {FILE_ATTRIBUTE_READONLY, "read-only"},
        {FILE_ATTRIBUTE_HIDDEN, "hidden"},
        {FILE_ATTRIBUTE_SYSTEM, "system"},
        {FILE_ATTRIBUTE_ARCHIVE, "archive"},
    };
    std::string out;
    for (const auto& w : words)
        if (a & w.bit) out += (out.empty() ? "" : ", ") + std::string(w.word);
    return out.empty() ? "normal" : out;
}

void Note(const std::string& what) { g_changes.push_back(what); }

HANDLE WINAPI RecordCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                DWORD disposition, DWORD flags, HANDLE model) {
    HANDLE h = CreateFileA(path, access, share, security, disposition, flags, model);
    if (h != INVALID_HANDLE_VALUE && path) {
        g_files[h] = path;
        if (access & DELETE) g_delete_opens.push_back(path);
    }
    return h;
}

// The library reaches ntdll through GetProcAddress, not its imports: the
// changes it makes through a handle it holds (a file's attributes, times and
// delete on close) are recorded by handing it stand-ins for those functions.
// The handle's path is asked of the system, where it can say (Vista on).
std::string HandlePath(HANDLE h) {
    typedef DWORD(WINAPI * FinalPath)(HANDLE, LPSTR, DWORD, DWORD);
    static FinalPath final_path = reinterpret_cast<FinalPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    auto known = g_files.find(h);
    if (known != g_files.end()) return known->second;
    char path[MAX_PATH * 2];
    DWORD n = final_path ? final_path(h, path, sizeof path, 0) : 0;
    if (n == 0 || n >= sizeof path) return "(opened by handle)";
    std::string out(path, n);
    if (out.compare(0, 8, "\\\\?\\UNC\\") == 0) return "\\" + out.substr(7);
    if (out.compare(0, 4, "\\\\?\\") == 0) return out.substr(4);
    return out;
}

// The records NtSetInformationFile is given, as the DDK lays them out.
struct BasicRecord {
    LARGE_INTEGER created, accessed, written, changed;
    ULONG attributes;
};
struct DispositionRecord {
    BOOLEAN delete_file;
};
const int kBasicInformation = 4;
const int kDispositionInformation = 13;

typedef LONG(WINAPI* SetInformationFile)(HANDLE, void*, void*, ULONG, int);
SetInformationFile g_real_set_information = nullptr;

std::string WhenText(const FILETIME* t) {
    SYSTEMTIME st;
    FileTimeToSystemTime(t, &st);
    char when[40];
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u UTC", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    return when;
}

LONG WINAPI RecordNtSetInformationFile(HANDLE file, void* io, void* info, ULONG length, int kind) {
    const std::string path = HandlePath(file);
    DWORD before = GetFileAttributesA(path.c_str());
    LONG status = g_real_set_information(file, io, info, length, kind);
    if (status < 0 || info == nullptr) return status;
    if (kind == kBasicInformation && length >= sizeof(BasicRecord)) {
        const BasicRecord* basic = static_cast<const BasicRecord*>(info);
        DWORD after = GetFileAttributesA(path.c_str());
        if (basic->attributes != 0 && after != before)
            Note(std::string(after & FILE_ATTRIBUTE_DIRECTORY ? "folder " : "file ") + path + ": " +
                 Attributes(before) + " -> " + Attributes(after));
        if (basic->written.QuadPart != 0) {
            FILETIME written;
            written.dwLowDateTime = basic->written.LowPart;
            written.dwHighDateTime = static_cast<DWORD>(basic->written.HighPart);
            Note("file " + path + ": last written " + WhenText(&written));
        }
    } else if (kind == kDispositionInformation && length >= sizeof(DispositionRecord) &&
               static_cast<const DispositionRecord*>(info)->delete_file) {
        g_delete_opens.push_back(path);  // gone once the handle is closed
    }
    return status;
}

FARPROC WINAPI RecordGetProcAddress(HMODULE module, LPCSTR name) {
    FARPROC found = GetProcAddress(module, name);
    // An ordinal is no name: its value lies below 64 Ki.
    if (found && reinterpret_cast<ULONG_PTR>(name) > 0xFFFF && std::strcmp(name, "NtSetInformationFile") == 0 &&
        module == GetModuleHandleA("ntdll.dll")) {
        g_real_set_information = reinterpret_cast<SetInformationFile>(reinterpret_cast<void*>(found));
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RecordNtSetInformationFile));
    }
    return found;
}

LONG WINAPI RecordRegOpenKeyExA(HKEY key, LPCSTR sub, DWORD options, REGSAM sam, PHKEY out) {
    LONG rc = RegOpenKeyExA(key, sub, options, sam, out);
    if (rc == ERROR_SUCCESS && out) g_keys[*out] = Below(key, sub);
    return rc;
}

LONG WINAPI RecordRegCreateKeyExA(HKEY key, LPCSTR sub, DWORD reserved, LPSTR cls, DWORD options, REGSAM sam,
                                  LPSECURITY_ATTRIBUTES security, PHKEY out, LPDWORD disposition) {
    DWORD how = 0;
    LONG rc = RegCreateKeyExA(key, sub, reserved, cls, options, sam, security, out, &how);
    if (disposition) *disposition = how;
    if (rc == ERROR_SUCCESS && out) {
        g_keys[*out] = Below(key, sub);
        if (how == REG_CREATED_NEW_KEY) Note("created key " + Below(key, sub));
    }
    return rc;
}

LONG WINAPI RecordRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    LONG rc = RegSetValueExA(key, name, reserved, type, data, size);
    if (rc != ERROR_SUCCESS) return rc;
    std::string value;
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && data) {
        const char* text = reinterpret_cast<const char*>(data);
        DWORD n = 0;
        while (n < size && text[n]) ++n;
        value = "\"" + std::string(text, n) + "\"";
    } else if (type == REG_DWORD && data && size == 4) {
        DWORD d;
        std::memcpy(&d, data, 4);
        value = std::to_string(d) + " (REG_DWORD)";
    } else {
        value = std::to_string(size) + " bytes of type " + std::to_string(type);
    }
    Note("wrote " + KeyName(key) + "\\" + (name && *name ? name : "(default)") + " = " + value);
    return rc;
}

LONG WINAPI RecordRegDeleteKeyA(HKEY key, LPCSTR sub) {
    LONG rc = RegDeleteKeyA(key, sub);
    if (rc == ERROR_SUCCESS) Note("removed key " + Below(key, sub));
    return rc;
}

HINSTANCE WINAPI RecordShellExecuteA(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                                     INT show) {
    HINSTANCE rc = ShellExecuteA(window, verb, file, parameters, folder, show);
    Note("opened " + Text(file) + (parameters && *parameters ? " " + std::string(parameters) : "") + " (verb " +
         Text(verb) + ", shell answered " + std::to_string(reinterpret_cast<INT_PTR>(rc)) + ")");
    return rc;
}

BOOL WINAPI RecordPostMessageA(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    BOOL ok = PostMessageA(window, message, wp, lp);
    if (ok && message == WM_CLOSE) Note("asked the window \"" + std::string(title) + "\" to close");
    return ok;
}

#define STAND_IN(dll, function) \
    { dll, #function, reinterpret_cast<const void*>(&Record##function) }
const rov::ImportStandIn kRecorders[] = {
    STAND_IN("kernel32.dll", CreateFileA),    STAND_IN("kernel32.dll", GetProcAddress),
    STAND_IN("advapi32.dll", RegOpenKeyExA),  STAND_IN("advapi32.dll", RegCreateKeyExA),
    STAND_IN("advapi32.dll", RegSetValueExA), STAND_IN("advapi32.dll", RegDeleteKeyA),
    STAND_IN("shell32.dll", ShellExecuteA),   STAND_IN("user32.dll", PostMessageA),
};
#undef STAND_IN

}  // namespace

void RecordChanges(HMODULE library) {
    rov::RecordImports(library, kRecorders, sizeof kRecorders / sizeof kRecorders[0]);
}

std::vector<std::string> RecordedChanges() {
    std::vector<std::string> out = g_changes;
    // A file opened with the right to delete and gone now was deleted through
    // its handle.
    for (const std::string& path : g_delete_opens) {
        const std::string line = "deleted file " + path;
        bool told = false;
        for (const std::string& o : out) told = told || o == line;
        if (!told && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) out.push_back(line);
    }
    return out;
}

}  // namespace run
