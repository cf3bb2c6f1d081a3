#include "msiexec_run.h"

#include <tlhelp32.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace wstage {

bool RunProgram(const std::string& command, DWORD limit_ms, DWORD* exit_code, bool inherit_handles) {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, inherit_handles, 0, nullptr, nullptr, &si, &pi))
        return false;
    DWORD waited = WaitForSingleObject(pi.hProcess, limit_ms);
    if (waited != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    GetExitCodeProcess(pi.hProcess, exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return waited == WAIT_OBJECT_0;
}

std::map<std::string, std::string> LogProperties(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (char c : raw)
        if (c != 0) text += c;
    std::map<std::string, std::string> props;
    std::istringstream lines(text);
    std::string l;
    const std::string tag = "Property(S): ";
    while (std::getline(lines, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        size_t at = l.find(tag);
        size_t eq = at == std::string::npos ? at : l.find(" = ", at);
        if (eq != std::string::npos) props[l.substr(at + tag.size(), eq - at - tag.size())] = l.substr(eq + 3);
    }
    return props;
}

void EndInstallers() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return;
    PROCESSENTRY32 e;
    e.dwSize = sizeof e;
    for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e)) {
        if (_stricmp(e.szExeFile, "msiexec.exe") != 0) continue;
        HANDLE p = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, e.th32ProcessID);
        if (p) {
            TerminateProcess(p, 1);
            WaitForSingleObject(p, 10000);
            CloseHandle(p);
        }
    }
    CloseHandle(snap);
}

std::string Msiexec() {
    BOOL wow64 = FALSE;
    char windows[MAX_PATH];
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64 && GetWindowsDirectoryA(windows, sizeof windows)) {
        std::string native = std::string(windows) + "\\sysnative\\msiexec.exe";
        if (GetFileAttributesA(native.c_str()) != INVALID_FILE_ATTRIBUTES) return "\"" + native + "\"";
    }
    return "msiexec.exe";
}

}  // namespace wstage
