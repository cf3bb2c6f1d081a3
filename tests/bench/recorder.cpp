// Recording a custom action's Windows calls through the library's import
// table, and making them again (recorder.h).
#include "recorder.h"

#include <msiquery.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <wininet.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "host/import_recorder.h"
#include "host/import_slot.h"
#include "platform/bound_libraries.h"

#ifndef _WIN64
#error "the counting thunks are x86-64 code: the custom-action benchmark runs 64-bit only"
#endif

namespace bench {

namespace {

enum Fn {
    kGetProperty,
    kSetProperty,
    kProductState,
    kFeatureState,
    kFileVersion,
    kRegOpen,
    kRegQuery,
    kRegClose,
    kRegCreate,
    kRegSet,
    kRegDeleteTree,
    kRegEnumKey,
    kRegDeleteKey,
    kFindFirst,
    kFindNext,
    kFindClose,
    kAttributes,
    kSetAttributes,
    kDeleteFile,
    kFullPath,
    kSystemDir,
    kCreateFile,
    kSetFileTime,
    kCloseHandle,
    kSystemTime,
    kOsVersion,
    kSleep,
    kLastError,
    kSetLastError,
    kCharUpper,
    kLeadByte,
    kProcessHeap,
    kHeapAlloc,
    kHeapFree,
    kVersionSize,
    kVersionRead,
    kVersionQuery,
    kCreateDC,
    kDeviceCaps,
    kDeleteDC,
    kConnectedState,
    kCheckConnection,
    kInternetOpen,
    kInternetClose,
    kSpecialFolder,
    kFindWindow,
    kFindWindowW,
    kEnumWindows,
    kWindowText,
    kPostMessage,
    kLoadLibrary,
    kLoadLibraryEx,
    kFindExport,
    kFreeLibrary,
    kThreadId,
    kProcessId,
    kCurrentProcess,
    kTickCount,
    kModuleHandle,
    kWindowsDir,
    kFileInformation,
    kSnapshot,
    kFirstProcess,
    kNextProcess,
    kWideToMultiByte,
    kDeviceControl,
    kInternalWindowText,
    kMultiByteToWide,
    kOpenBelow,
};

std::vector<Recorded> g_calls;

void Add(Recorded r) { g_calls.push_back(std::move(r)); }
std::string Text(const char* s) { return s == nullptr ? std::string() : std::string(s); }
uintptr_t U(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The system functions, as the library's import table held them.
#define REAL(name) decltype(&name) r_##name
REAL(MsiGetPropertyA);
REAL(MsiSetPropertyA);
REAL(MsiQueryProductStateA);
REAL(MsiQueryFeatureStateA);
REAL(MsiGetFileVersionA);
REAL(RegOpenKeyExA);
REAL(RegQueryValueExA);
REAL(RegCloseKey);
REAL(RegCreateKeyExA);
REAL(RegSetValueExA);
REAL(RegDeleteTreeA);
REAL(RegEnumKeyExA);
REAL(RegDeleteKeyA);
REAL(FindFirstFileA);
REAL(FindNextFileA);
REAL(FindClose);
REAL(GetFileAttributesA);
REAL(SetFileAttributesA);
REAL(DeleteFileA);
REAL(GetFullPathNameA);
REAL(GetSystemDirectoryA);
REAL(CreateFileA);
REAL(SetFileTime);
REAL(CloseHandle);
REAL(GetSystemTimeAsFileTime);
REAL(GetVersionExA);
REAL(Sleep);
REAL(GetLastError);
REAL(SetLastError);
REAL(CharUpperBuffA);
REAL(IsDBCSLeadByte);
REAL(GetProcessHeap);
REAL(HeapAlloc);
REAL(HeapFree);
REAL(GetFileVersionInfoSizeA);
REAL(GetFileVersionInfoA);
REAL(VerQueryValueA);
REAL(CreateCompatibleDC);
REAL(GetDeviceCaps);
REAL(DeleteDC);
REAL(InternetGetConnectedState);
REAL(InternetCheckConnectionA);
REAL(InternetOpenA);
REAL(InternetCloseHandle);
REAL(SHGetSpecialFolderPathA);
REAL(FindWindowA);
REAL(FindWindowW);
REAL(EnumWindows);
REAL(SendMessageTimeoutW);
REAL(PostMessageA);
REAL(LoadLibraryA);
REAL(LoadLibraryExA);
REAL(GetProcAddress);
REAL(FreeLibrary);
REAL(GetCurrentThreadId);
REAL(GetCurrentProcessId);
REAL(GetCurrentProcess);
REAL(GetTickCount);
REAL(GetModuleHandleA);
REAL(GetSystemWindowsDirectoryA);
REAL(GetFileInformationByHandle);
REAL(CreateToolhelp32Snapshot);
REAL(Process32First);
REAL(Process32Next);
REAL(WideCharToMultiByte);
REAL(DeviceIoControl);
REAL(InternalGetWindowText);
REAL(MultiByteToWideChar);
// Found by name in ntdll, which every process has mapped: never imported.
REAL(NtOpenFile);
#undef REAL

// --- the recorders: each notes its call, then makes it -------------------------

UINT WINAPI W_MsiGetPropertyA(MSIHANDLE h, LPCSTR name, LPSTR buf, LPDWORD n) {
    Add({kGetProperty, Text(name), "", false, 0, 0, n ? *n : 0, buf != nullptr});
    return r_MsiGetPropertyA(h, name, buf, n);
}
UINT WINAPI W_MsiSetPropertyA(MSIHANDLE h, LPCSTR name, LPCSTR value) {
    Add({kSetProperty, Text(name), Text(value), value == nullptr});
    return r_MsiSetPropertyA(h, name, value);
}
INSTALLSTATE WINAPI W_MsiQueryProductStateA(LPCSTR code) {
    Add({kProductState, Text(code)});
    return r_MsiQueryProductStateA(code);
}
INSTALLSTATE WINAPI W_MsiQueryFeatureStateA(LPCSTR code, LPCSTR feature) {
    Add({kFeatureState, Text(code), Text(feature)});
    return r_MsiQueryFeatureStateA(code, feature);
}
UINT WINAPI W_MsiGetFileVersionA(LPCSTR path, LPSTR v, LPDWORD vn, LPSTR l, LPDWORD ln) {
    Add({kFileVersion, Text(path), "", false, 0, 0, vn ? *vn : 0});
    return r_MsiGetFileVersionA(path, v, vn, l, ln);
}

LSTATUS WINAPI W_RegOpenKeyExA(HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY out) {
    LSTATUS s = r_RegOpenKeyExA(root, path, options, access, out);
    Add({kRegOpen, Text(path), "", false, U(root), s == ERROR_SUCCESS ? U(*out) : 0, access});
    return s;
}
LSTATUS WINAPI W_RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD n) {
    Add({kRegQuery, Text(name), "", name == nullptr, U(key), 0, n ? *n : 0, data != nullptr});
    return r_RegQueryValueExA(key, name, reserved, type, data, n);
}
LSTATUS WINAPI W_RegCloseKey(HKEY key) {
    Add({kRegClose, "", "", false, U(key)});
    return r_RegCloseKey(key);
}
LSTATUS WINAPI W_RegCreateKeyExA(HKEY parent, LPCSTR sub, DWORD reserved, LPSTR cls, DWORD options, REGSAM access,
                                 const LPSECURITY_ATTRIBUTES security, PHKEY out, LPDWORD disposition) {
    LSTATUS s = r_RegCreateKeyExA(parent, sub, reserved, cls, options, access, security, out, disposition);
    Add({kRegCreate, Text(sub), "", false, U(parent), s == ERROR_SUCCESS ? U(*out) : 0, access, options});
    return s;
}
LSTATUS WINAPI W_RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD n) {
    Add({kRegSet, Text(name), data ? std::string(reinterpret_cast<const char*>(data), n) : "", name == nullptr, U(key),
         0, type, n});
    return r_RegSetValueExA(key, name, reserved, type, data, n);
}
LSTATUS WINAPI W_RegDeleteTreeA(HKEY parent, LPCSTR sub) {
    Add({kRegDeleteTree, Text(sub), "", sub == nullptr, U(parent)});
    return r_RegDeleteTreeA(parent, sub);
}
LSTATUS WINAPI W_RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD n, LPDWORD reserved, LPSTR cls, LPDWORD cls_n,
                               PFILETIME written) {
    Add({kRegEnumKey, "", "", false, U(key), 0, index, n ? *n : 0});
    return r_RegEnumKeyExA(key, index, name, n, reserved, cls, cls_n, written);
}
LSTATUS WINAPI W_RegDeleteKeyA(HKEY parent, LPCSTR sub) {
    Add({kRegDeleteKey, Text(sub), "", false, U(parent)});
    return r_RegDeleteKeyA(parent, sub);
}

HANDLE WINAPI W_FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    HANDLE h = r_FindFirstFileA(pattern, data);
    Add({kFindFirst, Text(pattern), "", false, 0, U(h)});
    return h;
}
BOOL WINAPI W_FindNextFileA(HANDLE h, LPWIN32_FIND_DATAA data) {
    Add({kFindNext, "", "", false, U(h)});
    return r_FindNextFileA(h, data);
}
BOOL WINAPI W_FindClose(HANDLE h) {
    Add({kFindClose, "", "", false, U(h)});
    return r_FindClose(h);
}
DWORD WINAPI W_GetFileAttributesA(LPCSTR path) {
    Add({kAttributes, Text(path)});
    return r_GetFileAttributesA(path);
}
BOOL WINAPI W_SetFileAttributesA(LPCSTR path, DWORD attributes) {
    Add({kSetAttributes, Text(path), "", false, 0, 0, attributes});
    return r_SetFileAttributesA(path, attributes);
}
BOOL WINAPI W_DeleteFileA(LPCSTR path) {
    Add({kDeleteFile, Text(path)});
    return r_DeleteFileA(path);
}
DWORD WINAPI W_GetFullPathNameA(LPCSTR path, DWORD n, LPSTR buf, LPSTR* part) {
    Add({kFullPath, Text(path), "", false, 0, 0, n});
    return r_GetFullPathNameA(path, n, buf, part);
}
UINT WINAPI W_GetSystemDirectoryA(LPSTR buf, UINT n) {
    Add({kSystemDir, "", "", false, 0, 0, n});
    return r_GetSystemDirectoryA(buf, n);
}
HANDLE WINAPI W_CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                            DWORD flags, HANDLE model) {
    HANDLE h = r_CreateFileA(path, access, share, security, disposition, flags, model);
    Add({kCreateFile, Text(path), "", false, 0, U(h), access, disposition, share, flags});
    return h;
}
BOOL WINAPI W_SetFileTime(HANDLE h, const FILETIME* created, const FILETIME* read, const FILETIME* written) {
    Add({kSetFileTime, "", "", false, U(h)});
    return r_SetFileTime(h, created, read, written);
}
BOOL WINAPI W_CloseHandle(HANDLE h) {
    Add({kCloseHandle, "", "", false, U(h)});
    return r_CloseHandle(h);
}
VOID WINAPI W_GetSystemTimeAsFileTime(LPFILETIME t) {
    Add({kSystemTime});
    r_GetSystemTimeAsFileTime(t);
}
BOOL WINAPI W_GetVersionExA(LPOSVERSIONINFOA info) {
    Add({kOsVersion, "", "", false, 0, 0, info ? info->dwOSVersionInfoSize : 0});
    return r_GetVersionExA(info);
}
VOID WINAPI W_Sleep(DWORD ms) {
    Add({kSleep, "", "", false, 0, 0, ms});
    r_Sleep(ms);
}
DWORD WINAPI W_GetLastError() {
    Add({kLastError});
    return r_GetLastError();
}
VOID WINAPI W_SetLastError(DWORD code) {
    Add({kSetLastError, "", "", false, 0, 0, code});
    r_SetLastError(code);
}
DWORD WINAPI W_CharUpperBuffA(LPSTR text, DWORD n) {
    Add({kCharUpper, text ? std::string(text, n) : "", "", false, 0, 0, n});
    return r_CharUpperBuffA(text, n);
}
BOOL WINAPI W_IsDBCSLeadByte(BYTE c) {
    Add({kLeadByte, "", "", false, 0, 0, c});
    return r_IsDBCSLeadByte(c);
}
HANDLE WINAPI W_GetProcessHeap() {
    HANDLE h = r_GetProcessHeap();
    Add({kProcessHeap, "", "", false, 0, U(h)});
    return h;
}
LPVOID WINAPI W_HeapAlloc(HANDLE heap, DWORD flags, SIZE_T n) {
    LPVOID p = r_HeapAlloc(heap, flags, n);
    Add({kHeapAlloc, "", "", false, U(heap), U(p), flags, static_cast<uint32_t>(n)});
    return p;
}
BOOL WINAPI W_HeapFree(HANDLE heap, DWORD flags, LPVOID p) {
    Add({kHeapFree, "", "", false, U(heap), U(p), flags});
    return r_HeapFree(heap, flags, p);
}

DWORD WINAPI W_GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
    Add({kVersionSize, Text(path)});
    return r_GetFileVersionInfoSizeA(path, handle);
}
BOOL WINAPI W_GetFileVersionInfoA(LPCSTR path, DWORD handle, DWORD size, LPVOID block) {
    Add({kVersionRead, Text(path), "", false, 0, 0, size});
    return r_GetFileVersionInfoA(path, handle, size, block);
}
BOOL WINAPI W_VerQueryValueA(LPCVOID block, LPCSTR sub, LPVOID* out, PUINT n) {
    Add({kVersionQuery, Text(sub)});
    return r_VerQueryValueA(block, sub, out, n);
}

HDC WINAPI W_CreateCompatibleDC(HDC dc) {
    HDC made = r_CreateCompatibleDC(dc);
    Add({kCreateDC, "", "", false, 0, U(made)});
    return made;
}
int WINAPI W_GetDeviceCaps(HDC dc, int index) {
    Add({kDeviceCaps, "", "", false, U(dc), 0, static_cast<uint32_t>(index)});
    return r_GetDeviceCaps(dc, index);
}
BOOL WINAPI W_DeleteDC(HDC dc) {
    Add({kDeleteDC, "", "", false, U(dc)});
    return r_DeleteDC(dc);
}

BOOL WINAPI W_InternetGetConnectedState(LPDWORD flags, DWORD reserved) {
    Add({kConnectedState});
    return r_InternetGetConnectedState(flags, reserved);
}
BOOL WINAPI W_InternetCheckConnectionA(LPCSTR url, DWORD flags, DWORD reserved) {
    Add({kCheckConnection, Text(url), "", false, 0, 0, flags});
    return r_InternetCheckConnectionA(url, flags, reserved);
}
HINTERNET WINAPI W_InternetOpenA(LPCSTR agent, DWORD access, LPCSTR proxy, LPCSTR bypass, DWORD flags) {
    HINTERNET h = r_InternetOpenA(agent, access, proxy, bypass, flags);
    Add({kInternetOpen, Text(agent), "", false, 0, U(h), access, flags});
    return h;
}
BOOL WINAPI W_InternetCloseHandle(HINTERNET h) {
    Add({kInternetClose, "", "", false, U(h)});
    return r_InternetCloseHandle(h);
}

BOOL WINAPI W_SHGetSpecialFolderPathA(HWND owner, LPSTR buf, int folder, BOOL create) {
    Add({kSpecialFolder, "", "", false, 0, 0, static_cast<uint32_t>(folder), static_cast<uint32_t>(create)});
    return r_SHGetSpecialFolderPathA(owner, buf, folder, create);
}

HWND WINAPI W_FindWindowA(LPCSTR cls, LPCSTR title) {
    Add({kFindWindow, Text(cls), Text(title), title == nullptr, 0, 0, cls == nullptr});
    return r_FindWindowA(cls, title);
}
HWND WINAPI W_FindWindowW(LPCWSTR cls, LPCWSTR title) {
    // Wide texts kept as bytes, terminator included.
    auto bytes = [](LPCWSTR s) {
        return s ? std::string(reinterpret_cast<const char*>(s), (wcslen(s) + 1) * sizeof(WCHAR)) : std::string();
    };
    Add({kFindWindowW, bytes(cls), bytes(title), title == nullptr, 0, 0, cls == nullptr});
    return r_FindWindowW(cls, title);
}
// The library's visitor is called through a counter, so the replay visits as
// many windows as the library did.
struct Visiting {
    WNDENUMPROC visit;
    LPARAM context;
    uint32_t visited;
};
BOOL CALLBACK CountVisit(HWND w, LPARAM p) {
    Visiting* v = reinterpret_cast<Visiting*>(p);
    ++v->visited;
    return v->visit(w, v->context);
}
BOOL WINAPI W_EnumWindows(WNDENUMPROC visit, LPARAM context) {
    size_t at = g_calls.size();
    Add({kEnumWindows});
    Visiting v = {visit, context, 0};
    BOOL done = r_EnumWindows(CountVisit, reinterpret_cast<LPARAM>(&v));
    g_calls[at].n1 = v.visited;
    return done;
}
LRESULT WINAPI W_SendMessageTimeoutW(HWND w, UINT message, WPARAM wp, LPARAM lp, UINT flags, UINT ms,
                                     PDWORD_PTR result) {
    Add({kWindowText, "", "", false, U(w), 0, static_cast<uint32_t>(wp), ms});
    return r_SendMessageTimeoutW(w, message, wp, lp, flags, ms, result);
}
BOOL WINAPI W_PostMessageA(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    Add({kPostMessage, "", "", false, U(w)});
    return r_PostMessageA(w, message, wp, lp);
}

DWORD WINAPI W_GetCurrentThreadId() {
    Add({kThreadId});
    return r_GetCurrentThreadId();
}
DWORD WINAPI W_GetCurrentProcessId() {
    Add({kProcessId});
    return r_GetCurrentProcessId();
}
HANDLE WINAPI W_GetCurrentProcess() {
    Add({kCurrentProcess});
    return r_GetCurrentProcess();
}
DWORD WINAPI W_GetTickCount() {
    Add({kTickCount});
    return r_GetTickCount();
}
HMODULE WINAPI W_GetModuleHandleA(LPCSTR name) {
    HMODULE m = r_GetModuleHandleA(name);
    Add({kModuleHandle, Text(name), "", name == nullptr, 0, U(m)});
    return m;
}
UINT WINAPI W_GetSystemWindowsDirectoryA(LPSTR buf, UINT n) {
    Add({kWindowsDir, "", "", false, 0, 0, n});
    return r_GetSystemWindowsDirectoryA(buf, n);
}
BOOL WINAPI W_GetFileInformationByHandle(HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) {
    Add({kFileInformation, "", "", false, U(h)});
    return r_GetFileInformationByHandle(h, info);
}
HANDLE WINAPI W_CreateToolhelp32Snapshot(DWORD flags, DWORD process) {
    HANDLE h = r_CreateToolhelp32Snapshot(flags, process);
    Add({kSnapshot, "", "", false, 0, U(h), flags, process});
    return h;
}
BOOL WINAPI W_Process32First(HANDLE h, LPPROCESSENTRY32 entry) {
    Add({kFirstProcess, "", "", false, U(h), 0, entry ? entry->dwSize : 0});
    return r_Process32First(h, entry);
}
BOOL WINAPI W_Process32Next(HANDLE h, LPPROCESSENTRY32 entry) {
    Add({kNextProcess, "", "", false, U(h), 0, entry ? entry->dwSize : 0});
    return r_Process32Next(h, entry);
}
int WINAPI W_WideCharToMultiByte(UINT page, DWORD flags, LPCWCH wide, int n, LPSTR out, int out_n, LPCCH fallback,
                                 LPBOOL used) {
    const size_t chars = wide == nullptr ? 0 : n < 0 ? wcslen(wide) + 1 : static_cast<size_t>(n);
    Add({kWideToMultiByte, wide ? std::string(reinterpret_cast<const char*>(wide), chars * sizeof(WCHAR)) : "", "",
         false, 0, 0, page, flags, static_cast<uint32_t>(out_n), used != nullptr});
    return r_WideCharToMultiByte(page, flags, wide, n, out, out_n, fallback, used);
}
BOOL WINAPI W_DeviceIoControl(HANDLE h, DWORD code, LPVOID in, DWORD in_n, LPVOID out, DWORD out_n, LPDWORD got,
                              LPOVERLAPPED overlapped) {
    Add({kDeviceControl, in ? std::string(static_cast<const char*>(in), in_n) : "", "", in == nullptr, U(h), 0, code,
         out_n});
    return r_DeviceIoControl(h, code, in, in_n, out, out_n, got, overlapped);
}
int WINAPI W_InternalGetWindowText(HWND w, LPWSTR text, int n) {
    Add({kInternalWindowText, "", "", false, U(w), 0, static_cast<uint32_t>(n)});
    return r_InternalGetWindowText(w, text, n);
}
int WINAPI W_MultiByteToWideChar(UINT page, DWORD flags, LPCCH text, int n, LPWSTR out, int out_n) {
    const size_t bytes = text == nullptr ? 0 : n < 0 ? std::strlen(text) + 1 : static_cast<size_t>(n);
    Add({kMultiByteToWide, text ? std::string(text, bytes) : "", "", false, 0, 0, page, flags,
         static_cast<uint32_t>(out_n)});
    return r_MultiByteToWideChar(page, flags, text, n, out, out_n);
}
// The name is kept as its bytes (counted, no terminator); the folder it is
// opened below is a handle an earlier call gave, mapped in the replay.
NTSTATUS NTAPI W_NtOpenFile(PHANDLE file, ACCESS_MASK access, POBJECT_ATTRIBUTES attributes, PIO_STATUS_BLOCK io,
                            ULONG sharing, ULONG options) {
    NTSTATUS s = r_NtOpenFile(file, access, attributes, io, sharing, options);
    const UNICODE_STRING* name = attributes ? attributes->ObjectName : nullptr;
    Add({kOpenBelow, name && name->Buffer ? std::string(reinterpret_cast<const char*>(name->Buffer), name->Length) : "",
         "", false, attributes ? U(attributes->RootDirectory) : 0, s >= 0 ? U(*file) : 0, access, sharing, options,
         attributes ? static_cast<uint32_t>(attributes->Attributes) : 0});
    return s;
}

// The binding of the libraries an entry loads while it runs: recorded and made
// again like any other call. A function found by name that this recorder does
// not know is handed back through a counter, as an unknown import is.
HMODULE WINAPI W_LoadLibraryA(LPCSTR path) {
    HMODULE m = r_LoadLibraryA(path);
    Add({kLoadLibrary, Text(path), "", false, 0, U(m)});
    return m;
}
HMODULE WINAPI W_LoadLibraryExA(LPCSTR path, HANDLE file, DWORD flags) {
    HMODULE m = r_LoadLibraryExA(path, file, flags);
    Add({kLoadLibraryEx, Text(path), "", false, 0, U(m), flags});
    return m;
}
FARPROC CountedFunction(const char* name, FARPROC real);
FARPROC WINAPI W_GetProcAddress(HMODULE module, LPCSTR name) {
    FARPROC f = r_GetProcAddress(module, name);
    // Functions are found by name; an ordinal is an address, not a text.
    const bool by_name = HIWORD(reinterpret_cast<uintptr_t>(name)) != 0;
    Add({kFindExport, by_name ? Text(name) : "", "", !by_name, U(module), 0,
         by_name ? 0u : static_cast<uint32_t>(LOWORD(reinterpret_cast<uintptr_t>(name)))});
    return f != nullptr ? CountedFunction(by_name ? name : "(by ordinal)", f) : f;
}
BOOL WINAPI W_FreeLibrary(HMODULE module) {
    Add({kFreeLibrary, "", "", false, U(module)});
    return r_FreeLibrary(module);
}

struct Import {
    const char* dll;
    const char* name;
    const void* recorder;
    void** real;
};

#define IMPORT(dll, name) \
    { dll, #name, reinterpret_cast<const void*>(&W_##name), reinterpret_cast<void**>(&r_##name) }
const Import kImports[] = {
    IMPORT("msi.dll", MsiGetPropertyA),
    IMPORT("msi.dll", MsiSetPropertyA),
    IMPORT("msi.dll", MsiQueryProductStateA),
    IMPORT("msi.dll", MsiQueryFeatureStateA),
    IMPORT("msi.dll", MsiGetFileVersionA),
    IMPORT("advapi32.dll", RegOpenKeyExA),
    IMPORT("advapi32.dll", RegQueryValueExA),
    IMPORT("advapi32.dll", RegCloseKey),
    IMPORT("advapi32.dll", RegCreateKeyExA),
    IMPORT("advapi32.dll", RegSetValueExA),
    IMPORT("advapi32.dll", RegDeleteTreeA),
    IMPORT("advapi32.dll", RegEnumKeyExA),
    IMPORT("advapi32.dll", RegDeleteKeyA),
    IMPORT("kernel32.dll", FindFirstFileA),
    IMPORT("kernel32.dll", FindNextFileA),
    IMPORT("kernel32.dll", FindClose),
    IMPORT("kernel32.dll", GetFileAttributesA),
    IMPORT("kernel32.dll", SetFileAttributesA),
    IMPORT("kernel32.dll", DeleteFileA),
    IMPORT("kernel32.dll", GetFullPathNameA),
    IMPORT("kernel32.dll", GetSystemDirectoryA),
    IMPORT("kernel32.dll", CreateFileA),
    IMPORT("kernel32.dll", SetFileTime),
    IMPORT("kernel32.dll", CloseHandle),
    IMPORT("kernel32.dll", GetSystemTimeAsFileTime),
    IMPORT("kernel32.dll", GetVersionExA),
    IMPORT("kernel32.dll", Sleep),
    IMPORT("kernel32.dll", GetLastError),
    IMPORT("kernel32.dll", SetLastError),
    IMPORT("user32.dll", CharUpperBuffA),
    IMPORT("kernel32.dll", IsDBCSLeadByte),
    IMPORT("kernel32.dll", GetProcessHeap),
    IMPORT("kernel32.dll", HeapAlloc),
    IMPORT("kernel32.dll", HeapFree),
    IMPORT("version.dll", GetFileVersionInfoSizeA),
    IMPORT("version.dll", GetFileVersionInfoA),
    IMPORT("version.dll", VerQueryValueA),
    IMPORT("gdi32.dll", CreateCompatibleDC),
    IMPORT("gdi32.dll", GetDeviceCaps),
    IMPORT("gdi32.dll", DeleteDC),
    IMPORT("wininet.dll", InternetGetConnectedState),
    IMPORT("wininet.dll", InternetCheckConnectionA),
    IMPORT("wininet.dll", InternetOpenA),
    IMPORT("wininet.dll", InternetCloseHandle),
    IMPORT("shell32.dll", SHGetSpecialFolderPathA),
    IMPORT("user32.dll", FindWindowA),
    IMPORT("user32.dll", FindWindowW),
    IMPORT("user32.dll", EnumWindows),
    IMPORT("user32.dll", SendMessageTimeoutW),
    IMPORT("user32.dll", PostMessageA),
    IMPORT("kernel32.dll", LoadLibraryA),
    IMPORT("kernel32.dll", LoadLibraryExA),
    IMPORT("kernel32.dll", GetProcAddress),
    IMPORT("kernel32.dll", FreeLibrary),
    IMPORT("kernel32.dll", GetCurrentThreadId),
    IMPORT("kernel32.dll", GetCurrentProcessId),
    IMPORT("kernel32.dll", GetCurrentProcess),
    IMPORT("kernel32.dll", GetTickCount),
    IMPORT("kernel32.dll", GetModuleHandleA),
    IMPORT("kernel32.dll", GetSystemWindowsDirectoryA),
    IMPORT("kernel32.dll", GetFileInformationByHandle),
    IMPORT("kernel32.dll", CreateToolhelp32Snapshot),
    IMPORT("kernel32.dll", Process32First),
    IMPORT("kernel32.dll", Process32Next),
    IMPORT("kernel32.dll", WideCharToMultiByte),
    IMPORT("kernel32.dll", DeviceIoControl),
    IMPORT("user32.dll", InternalGetWindowText),
    IMPORT("kernel32.dll", MultiByteToWideChar),
    IMPORT("ntdll.dll", NtOpenFile),
};
#undef IMPORT

const Import* Known(const char* name) {
    for (const Import& i : kImports) {
        if (std::strcmp(i.name, name) == 0) return &i;
    }
    return nullptr;
}

// --- every other import: counted on its way to the system function --------------

struct Counted {
    std::string name;
    void* real;
    volatile LONG64 calls;
    void* thunk = nullptr;
};
std::vector<Counted*> g_counted;

// x86-64: mov rax, &calls; lock inc qword [rax]; mov rax, real; jmp rax.
// rax carries no argument in the Windows x64 convention.
void* CountingThunk(Counted* c) {
    static BYTE* page = nullptr;
    static size_t used = 0;
    const size_t size = 32, page_size = 65536;
    if (page == nullptr || used + size > page_size) {
        page = static_cast<BYTE*>(VirtualAlloc(nullptr, page_size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        used = 0;
        if (page == nullptr) return nullptr;
    }
    BYTE* code = page + used;
    used += size;
    BYTE* p = code;
    auto emit = [&p](std::initializer_list<BYTE> bytes) {
        for (BYTE b : bytes) *p++ = b;
    };
    auto word = [&p](const void* v) {
        std::memcpy(p, &v, sizeof v);
        p += sizeof v;
    };
    emit({0x48, 0xB8});
    word(const_cast<LONG64*>(&c->calls));
    emit({0xF0, 0x48, 0xFF, 0x00});
    emit({0x48, 0xB8});
    word(c->real);
    emit({0xFF, 0xE0});
    return code;
}

// A function the library found by name while recording: its recorder when this
// recorder knows it, else the function behind a counter.
FARPROC CountedFunction(const char* name, FARPROC real) {
    if (const Import* known = Known(name)) {
        if (reinterpret_cast<const void*>(real) != known->recorder) *known->real = reinterpret_cast<void*>(real);
        return reinterpret_cast<FARPROC>(const_cast<void*>(known->recorder));
    }
    // Found again: the same counter.
    for (Counted* c : g_counted) {
        if (c->real == reinterpret_cast<void*>(real) && c->thunk != nullptr) return reinterpret_cast<FARPROC>(c->thunk);
    }
    Counted* c = new Counted{name, reinterpret_cast<void*>(real), 0};
    c->thunk = CountingThunk(c);
    if (c->thunk == nullptr) {
        delete c;
        return real;
    }
    g_counted.push_back(c);
    return reinterpret_cast<FARPROC>(c->thunk);
}

// The libraries the library may bind while an entry runs rather than import.
constexpr const auto& kBound = plat::kBoundLibraryFiles;
const int kBoundCount = plat::kBoundLibraryCount;

// What the walk of the library's imports found of the libraries above.
struct Walk {
    bool imported[kBoundCount];
    bool finds_exports;
};

// Points one import at its recorder, or at a counter on its way to the
// function it held.
void RecordOne(void* context, const char* dll, const char* name, ULONG_PTR* slot) {
    Walk* walk = static_cast<Walk*>(context);
    for (int i = 0; i < kBoundCount; ++i) walk->imported[i] = walk->imported[i] || _stricmp(dll, kBound[i]) == 0;
    walk->finds_exports = walk->finds_exports || std::strcmp(name, "GetProcAddress") == 0;
    void* real = reinterpret_cast<void*>(*slot);
    if (const Import* known = Known(name)) {
        *known->real = real;
        rov::RecordThroughSlot(slot, known->recorder);
        return;
    }
    Counted* c = new Counted{name, real, 0};
    if (void* thunk = CountingThunk(c)) {
        g_counted.push_back(c);
        rov::RecordThroughSlot(slot, thunk);
    } else {
        delete c;
    }
}

}  // namespace

std::string StartRecording(HMODULE library) {
    g_calls.clear();
    Walk walk = {};
    rov::ForEachImportSlot(library, &RecordOne, &walk);
    // The libraries it does not import it reaches through GetProcAddress, whose
    // recorder hands out the recorders of their functions (W_GetProcAddress).
    // The stand-ins of wtest::PatchImport for such functions are not used here:
    // that stand-in answers the look-ups of the functions it replaces itself,
    // so they would not be recorded.
    std::string unreachable;
    for (int i = 0; i < kBoundCount; ++i) {
        if (walk.imported[i] || walk.finds_exports) continue;
        if (!unreachable.empty()) unreachable += ", ";
        unreachable += std::string(kBound[i]) + " (neither imported nor found through GetProcAddress)";
    }
    return unreachable;
}

Recording StopRecording(HMODULE) {
    rov::RestoreImports();
    Recording r;
    for (Counted* c : g_counted) {
        if (c->calls > 0) {
            if (!r.not_replayed.empty()) r.not_replayed += ", ";
            r.not_replayed += c->name + " x" + std::to_string(c->calls);
        }
        delete c;  // its thunk is no longer reached
    }
    g_counted.clear();
    r.calls.swap(g_calls);
    return r;
}

namespace {

// Visits as many windows as the library did: none when it saw none.
BOOL CALLBACK VisitSome(HWND, LPARAM left) {
    uint32_t* n = reinterpret_cast<uint32_t*>(left);
    return *n > 0 && --*n > 0;
}

}  // namespace

// The recorded calls, made again by this host into its own buffers; handles the
// library was given map to the ones this replay is given.
void Replay(const std::vector<Recorded>& calls, MSIHANDLE session) {
    std::map<uintptr_t, uintptr_t> handles;
    auto mapped = [&](uintptr_t h) {
        auto it = handles.find(h);
        return it == handles.end() ? h : it->second;
    };
    static char buffer[70000];
    static WCHAR wide[32768];
    std::vector<char> block;
    DWORD n = 0;
    for (const Recorded& c : calls) {
        switch (c.fn) {
            case kGetProperty:
                n = c.n1;
                r_MsiGetPropertyA(session, c.s1.c_str(), c.n2 ? buffer : nullptr, &n);
                break;
            case kSetProperty:
                r_MsiSetPropertyA(session, c.s1.c_str(), c.null_s2 ? nullptr : c.s2.c_str());
                break;
            case kProductState:
                r_MsiQueryProductStateA(c.s1.c_str());
                break;
            case kFeatureState:
                r_MsiQueryFeatureStateA(c.s1.c_str(), c.s2.c_str());
                break;
            case kFileVersion:
                n = c.n1;
                r_MsiGetFileVersionA(c.s1.c_str(), buffer, &n, nullptr, nullptr);
                break;
            case kRegOpen: {
                HKEY out = nullptr;
                if (r_RegOpenKeyExA(reinterpret_cast<HKEY>(mapped(c.handle)), c.s1.c_str(), 0, c.n1, &out) ==
                    ERROR_SUCCESS) {
                    handles[c.out] = U(out);
                }
                break;
            }
            case kRegQuery: {
                DWORD type = 0;
                n = std::min<DWORD>(c.n1, sizeof buffer);
                r_RegQueryValueExA(reinterpret_cast<HKEY>(mapped(c.handle)), c.null_s2 ? nullptr : c.s1.c_str(),
                                   nullptr, &type, c.n2 ? reinterpret_cast<BYTE*>(buffer) : nullptr, &n);
                break;
            }
            case kRegClose:
                r_RegCloseKey(reinterpret_cast<HKEY>(mapped(c.handle)));
                break;
            case kRegCreate: {
                HKEY out = nullptr;
                if (r_RegCreateKeyExA(reinterpret_cast<HKEY>(mapped(c.handle)), c.s1.c_str(), 0, nullptr, c.n2, c.n1,
                                      nullptr, &out, nullptr) == ERROR_SUCCESS) {
                    handles[c.out] = U(out);
                }
                break;
            }
            case kRegSet:
                r_RegSetValueExA(reinterpret_cast<HKEY>(mapped(c.handle)), c.null_s2 ? nullptr : c.s1.c_str(), 0, c.n1,
                                 reinterpret_cast<const BYTE*>(c.s2.data()), c.n2);
                break;
            case kRegDeleteTree:
                r_RegDeleteTreeA(reinterpret_cast<HKEY>(mapped(c.handle)), c.null_s2 ? nullptr : c.s1.c_str());
                break;
            case kRegEnumKey:
                n = std::min<DWORD>(c.n2, sizeof buffer);
                r_RegEnumKeyExA(reinterpret_cast<HKEY>(mapped(c.handle)), c.n1, buffer, &n, nullptr, nullptr, nullptr,
                                nullptr);
                break;
            case kRegDeleteKey:
                r_RegDeleteKeyA(reinterpret_cast<HKEY>(mapped(c.handle)), c.s1.c_str());
                break;
            case kFindFirst: {
                WIN32_FIND_DATAA data;
                handles[c.out] = U(r_FindFirstFileA(c.s1.c_str(), &data));
                break;
            }
            case kFindNext: {
                WIN32_FIND_DATAA data;
                r_FindNextFileA(reinterpret_cast<HANDLE>(mapped(c.handle)), &data);
                break;
            }
            case kFindClose:
                r_FindClose(reinterpret_cast<HANDLE>(mapped(c.handle)));
                break;
            case kAttributes:
                r_GetFileAttributesA(c.s1.c_str());
                break;
            case kSetAttributes:
                r_SetFileAttributesA(c.s1.c_str(), c.n1);
                break;
            case kDeleteFile:
                r_DeleteFileA(c.s1.c_str());
                break;
            case kFullPath:
                r_GetFullPathNameA(c.s1.c_str(), std::min<DWORD>(c.n1, sizeof buffer), buffer, nullptr);
                break;
            case kSystemDir:
                r_GetSystemDirectoryA(buffer, std::min<UINT>(c.n1, sizeof buffer));
                break;
            case kCreateFile:
                handles[c.out] = U(r_CreateFileA(c.s1.c_str(), c.n1, c.n3, nullptr, c.n2, c.n4, nullptr));
                break;
            case kSetFileTime: {
                FILETIME now;
                r_GetSystemTimeAsFileTime(&now);
                r_SetFileTime(reinterpret_cast<HANDLE>(mapped(c.handle)), nullptr, nullptr, &now);
                break;
            }
            case kCloseHandle:
                r_CloseHandle(reinterpret_cast<HANDLE>(mapped(c.handle)));
                break;
            case kSystemTime: {
                FILETIME now;
                r_GetSystemTimeAsFileTime(&now);
                break;
            }
            case kOsVersion: {
                OSVERSIONINFOA info = {};
                info.dwOSVersionInfoSize = c.n1;
                r_GetVersionExA(&info);
                break;
            }
            case kSleep:
                r_Sleep(c.n1);
                break;
            case kLastError:
                r_GetLastError();
                break;
            case kSetLastError:
                r_SetLastError(c.n1);
                break;
            case kCharUpper:
                std::memcpy(buffer, c.s1.data(), std::min(c.s1.size(), sizeof buffer));
                r_CharUpperBuffA(buffer, std::min<DWORD>(c.n1, sizeof buffer));
                break;
            case kLeadByte:
                r_IsDBCSLeadByte(static_cast<BYTE>(c.n1));
                break;
            case kProcessHeap:
                handles[c.out] = U(r_GetProcessHeap());
                break;
            case kHeapAlloc:
                handles[c.out] = U(r_HeapAlloc(reinterpret_cast<HANDLE>(mapped(c.handle)), c.n1, c.n2));
                break;
            // The block freed is the one this replay was given, never the library's.
            case kHeapFree:
                if (handles.count(c.out))
                    r_HeapFree(reinterpret_cast<HANDLE>(mapped(c.handle)), c.n1,
                               reinterpret_cast<LPVOID>(handles[c.out]));
                break;
            case kVersionSize:
                r_GetFileVersionInfoSizeA(c.s1.c_str(), &n);
                break;
            case kVersionRead:
                block.assign(c.n1, 0);
                r_GetFileVersionInfoA(c.s1.c_str(), 0, c.n1, block.data());
                break;
            case kVersionQuery: {
                void* out = nullptr;
                UINT length = 0;
                if (!block.empty()) r_VerQueryValueA(block.data(), c.s1.c_str(), &out, &length);
                break;
            }
            case kCreateDC:
                handles[c.out] = U(r_CreateCompatibleDC(nullptr));
                break;
            case kDeviceCaps:
                r_GetDeviceCaps(reinterpret_cast<HDC>(mapped(c.handle)), static_cast<int>(c.n1));
                break;
            case kDeleteDC:
                r_DeleteDC(reinterpret_cast<HDC>(mapped(c.handle)));
                break;
            case kConnectedState:
                r_InternetGetConnectedState(&n, 0);
                break;
            case kCheckConnection:
                r_InternetCheckConnectionA(c.s1.c_str(), c.n1, 0);
                break;
            case kInternetOpen:
                handles[c.out] = U(r_InternetOpenA(c.s1.c_str(), c.n1, nullptr, nullptr, c.n2));
                break;
            case kInternetClose:
                r_InternetCloseHandle(reinterpret_cast<HINTERNET>(mapped(c.handle)));
                break;
            case kSpecialFolder:
                r_SHGetSpecialFolderPathA(nullptr, buffer, static_cast<int>(c.n1), c.n2);
                break;
            case kFindWindow:
                r_FindWindowA(c.n1 ? nullptr : c.s1.c_str(), c.null_s2 ? nullptr : c.s2.c_str());
                break;
            case kFindWindowW:
                r_FindWindowW(c.n1 ? nullptr : reinterpret_cast<LPCWSTR>(c.s1.data()),
                              c.null_s2 ? nullptr : reinterpret_cast<LPCWSTR>(c.s2.data()));
                break;
            case kEnumWindows: {
                uint32_t left = c.n1;
                r_EnumWindows(VisitSome, reinterpret_cast<LPARAM>(&left));
                break;
            }
            case kWindowText: {
                DWORD_PTR copied = 0;
                r_SendMessageTimeoutW(reinterpret_cast<HWND>(c.handle), WM_GETTEXT, std::min<uint32_t>(c.n1, 32768),
                                      reinterpret_cast<LPARAM>(wide), SMTO_ABORTIFHUNG, c.n2, &copied);
                break;
            }
            // The same message traffic without asking the window to close again.
            case kPostMessage:
                r_PostMessageA(reinterpret_cast<HWND>(c.handle), WM_NULL, 0, 0);
                break;
            case kThreadId:
                r_GetCurrentThreadId();
                break;
            case kProcessId:
                r_GetCurrentProcessId();
                break;
            case kCurrentProcess:
                r_GetCurrentProcess();
                break;
            case kTickCount:
                r_GetTickCount();
                break;
            case kModuleHandle:
                r_GetModuleHandleA(c.null_s2 ? nullptr : c.s1.c_str());
                break;
            case kWindowsDir:
                r_GetSystemWindowsDirectoryA(buffer, std::min<UINT>(c.n1, sizeof buffer));
                break;
            case kFileInformation: {
                BY_HANDLE_FILE_INFORMATION info;
                r_GetFileInformationByHandle(reinterpret_cast<HANDLE>(mapped(c.handle)), &info);
                break;
            }
            case kSnapshot:
                handles[c.out] = U(r_CreateToolhelp32Snapshot(c.n1, c.n2));
                break;
            case kFirstProcess:
            case kNextProcess: {
                PROCESSENTRY32 entry = {};
                entry.dwSize = c.n1;
                (c.fn == kFirstProcess ? r_Process32First : r_Process32Next)(reinterpret_cast<HANDLE>(mapped(c.handle)),
                                                                             &entry);
                break;
            }
            case kWideToMultiByte: {
                BOOL used = FALSE;
                r_WideCharToMultiByte(
                    c.n1, c.n2, reinterpret_cast<LPCWCH>(c.s1.data()), static_cast<int>(c.s1.size() / sizeof(WCHAR)),
                    buffer, std::min<int>(static_cast<int>(c.n3), sizeof buffer), nullptr, c.n4 ? &used : nullptr);
                break;
            }
            case kDeviceControl: {
                DWORD got = 0;
                r_DeviceIoControl(reinterpret_cast<HANDLE>(mapped(c.handle)), c.n1,
                                  c.null_s2 ? nullptr : const_cast<char*>(c.s1.data()), static_cast<DWORD>(c.s1.size()),
                                  buffer, std::min<DWORD>(c.n2, sizeof buffer), &got, nullptr);
                break;
            }
            case kInternalWindowText:
                r_InternalGetWindowText(reinterpret_cast<HWND>(c.handle), wide,
                                        std::min<int>(static_cast<int>(c.n1), 32768));
                break;
            case kMultiByteToWide:
                r_MultiByteToWideChar(c.n1, c.n2, c.s1.data(), static_cast<int>(c.s1.size()), wide,
                                      std::min<int>(static_cast<int>(c.n3), 32768));
                break;
            // A handle the library did not get is not kept: closed at once when
            // this open alone succeeds, and 0 to the later calls when only the
            // library's did, so no handle of the host's is closed in its place.
            case kOpenBelow: {
                const size_t bytes = std::min(c.s1.size(), sizeof wide - sizeof(WCHAR));
                std::memcpy(wide, c.s1.data(), bytes);
                UNICODE_STRING name = {static_cast<USHORT>(bytes), static_cast<USHORT>(bytes), wide};
                OBJECT_ATTRIBUTES attributes = {};
                attributes.Length = sizeof attributes;
                attributes.RootDirectory = reinterpret_cast<HANDLE>(mapped(c.handle));
                attributes.ObjectName = &name;
                attributes.Attributes = c.n4;
                IO_STATUS_BLOCK io = {};
                HANDLE h = nullptr;
                const bool opened = r_NtOpenFile(&h, c.n1, &attributes, &io, c.n2, c.n3) >= 0;
                if (c.out != 0) {
                    handles[c.out] = opened ? U(h) : 0;
                } else if (opened) {
                    r_CloseHandle(h);
                }
                break;
            }
            case kLoadLibrary:
                handles[c.out] = U(r_LoadLibraryA(c.s1.c_str()));
                break;
            case kLoadLibraryEx:
                handles[c.out] = U(r_LoadLibraryExA(c.s1.c_str(), nullptr, c.n1));
                break;
            case kFindExport:
                GetProcAddress(reinterpret_cast<HMODULE>(mapped(c.handle)),
                               c.null_s2 ? MAKEINTRESOURCEA(c.n1) : c.s1.c_str());
                break;
            // Only a library this replay loaded is freed, never one the host holds.
            case kFreeLibrary:
                if (handles.count(c.handle)) r_FreeLibrary(reinterpret_cast<HMODULE>(handles[c.handle]));
                break;
        }
    }
}

}  // namespace bench
