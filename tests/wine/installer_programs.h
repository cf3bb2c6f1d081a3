// Starting programs and the Windows Installer client from a test host, for
// the hosts that install packages with a real msiexec (install_check.cpp,
// nsis_check.cpp).
#pragma once

#include <windows.h>
#include <tlhelp32.h>

#include <string>
#include <vector>

namespace wstage {

// Runs the command line and waits for it, ending it after limit_ms; false
// when it could not start or had to be ended.
inline bool RunProgram(const std::string& command, DWORD limit_ms, DWORD* exit_code)
{
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    DWORD waited = WaitForSingleObject(pi.hProcess, limit_ms);
    if (waited != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    GetExitCodeProcess(pi.hProcess, exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return waited == WAIT_OBJECT_0;
}

// Ends every installer process left in the prefix (the tests run no other):
// a custom-action server stuck on its way up outlives the client that was
// ended, and would hold the next installation up; and two of them keep
// _InstallerIdle@0 waiting.
inline void EndInstallers()
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 e;
    e.dwSize = sizeof e;
    for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e)) {
        if (_stricmp(e.szExeFile, "msiexec.exe") != 0)
            continue;
        HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, e.th32ProcessID);
        if (p) {
            TerminateProcess(p, 1);
            WaitForSingleObject(p, 10000);
            CloseHandle(p);
        }
    }
    CloseHandle(snap);
}

// The 64-bit installer client, also from a 32-bit program (which the system
// would otherwise hand the 32-bit one, slow to start under qemu).
inline std::string Msiexec()
{
    BOOL wow64 = FALSE;
    char windows[MAX_PATH];
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64 && GetWindowsDirectoryA(windows, sizeof windows)) {
        std::string native = std::string(windows) + "\\sysnative\\msiexec.exe";
        if (GetFileAttributesA(native.c_str()) != INVALID_FILE_ATTRIBUTES)
            return "\"" + native + "\"";
    }
    return "msiexec.exe";
}

}  // namespace wstage
