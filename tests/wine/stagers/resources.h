// What a process holds, counted in ways that work under Wine 8.
//
// GetProcessHandleCount and GetGuiResources answer 0 there, so:
// - kernel handles: the system handle list (NtQuerySystemInformation,
//   SystemHandleInformation), the entries of this process;
// - GDI objects: the live entries of the process's GDI handle table, which
//   the PEB points to (GdiSharedHandleTable); a 32-bit process under Wine 8
//   has none there, and its count stays -1;
// - USER objects: the windows of this process, top-level, message-only and
//   their children (the USER objects an entry could leave behind: message
//   boxes and windows).
#pragma once

#include <windows.h>
#include <winternl.h>

#include <string>
#include <vector>

namespace resources {

struct Counts {
    long handles = -1, gdi = -1, windows = -1;
    bool operator==(const Counts& o) const { return handles == o.handles && gdi == o.gdi && windows == o.windows; }
    std::string Show() const {
        return std::to_string(handles) + " handles, " + std::to_string(gdi) + " GDI objects, " +
               std::to_string(windows) + " windows";
    }
};

namespace detail {

struct SystemHandle {  // SYSTEM_HANDLE_TABLE_ENTRY_INFO
    ULONG pid;
    UCHAR type;
    UCHAR flags;
    USHORT value;
    PVOID object;
    ACCESS_MASK access;
};

struct GdiEntry {  // one entry of the GDI handle table: 24 bytes, the type at offset 14
    unsigned long long object;
    unsigned long owner;
    unsigned short unique;
    unsigned char type;
    unsigned char flags;
    unsigned long long user;
};
static_assert(sizeof(GdiEntry) == 24, "GDI handle table entry");
const int kGdiEntries = 0x10000;
const size_t kPebGdiTable = sizeof(void*) == 8 ? 0xF8 : 0x94;  // PEB.GdiSharedHandleTable

inline long KernelHandles() {
    typedef LONG(NTAPI * Query)(ULONG, PVOID, ULONG, PULONG);
    static Query query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
    static std::vector<char> buf(1 << 22);
    ULONG len = 0;
    if (!query || query(16 /* SystemHandleInformation */, buf.data(), static_cast<ULONG>(buf.size()), &len) != 0)
        return -1;
    ULONG_PTR count = *reinterpret_cast<ULONG_PTR*>(buf.data());
    const SystemHandle* h = reinterpret_cast<const SystemHandle*>(buf.data() + sizeof(ULONG_PTR));
    long mine = 0;
    for (ULONG_PTR i = 0; i < count; ++i) mine += h[i].pid == GetCurrentProcessId();
    return mine;
}

inline long GdiObjects() {
    char* peb = reinterpret_cast<char*>(NtCurrentTeb()->ProcessEnvironmentBlock);
    const GdiEntry* table = *reinterpret_cast<GdiEntry* const*>(peb + kPebGdiTable);
    if (!table) return -1;
    long n = 0;
    for (int i = 0; i < kGdiEntries; ++i) n += table[i].type != 0;
    return n;
}

inline BOOL CALLBACK CountWindow(HWND w, LPARAM count) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId()) {
        ++*reinterpret_cast<long*>(count);
        EnumChildWindows(w, CountWindow, count);
    }
    return TRUE;
}

inline long Windows() {
    long n = 0;
    EnumWindows(CountWindow, reinterpret_cast<LPARAM>(&n));
    for (HWND w = nullptr; (w = FindWindowExA(HWND_MESSAGE, w, nullptr, nullptr));)
        CountWindow(w, reinterpret_cast<LPARAM>(&n));
    return n;
}

}  // namespace detail

inline Counts Measure() {
    Counts c;
    c.handles = detail::KernelHandles();
    c.gdi = detail::GdiObjects();
    c.windows = detail::Windows();
    return c;
}

}  // namespace resources
