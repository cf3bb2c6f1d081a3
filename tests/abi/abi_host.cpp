// The 32-bit host check: does every export keep the stdcall contract?
//
//   abi_host.exe PATH/Rovendal.dll _Name@N [_Name@N ...]
//
// Loads the DLL by path, as the script host does.  The names given are the
// module-definition file's; they must be exactly the entries of the entry
// list.  For each entry:
//   - GetProcAddress finds the decorated name;
//   - neither "Name" nor "Name@N" is found;
//   - a call with harmless arguments, made through a stub that pushes the
//     arguments itself, returns with the stack pointer where it was before the
//     pushes (the entry removed exactly N bytes) and with EBX, ESI, EDI and
//     EBP preserved.
// One line per entry, then "abi32: N passed, N failed".  Exit status 0 when
// all passed.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "../wine/stagers/entry_calls.h"
#include "../wine/stagers/host_util.h"
#include "../wine/stagers/image_checks.h"
#include "../wine/stagers/import_patch.h"

#if !defined(__i386__)
#error "abi_host checks the 32-bit stdcall contract; build it with the i686 compiler"
#endif

// Filled by abi_call: the stack pointer and callee-saved registers around the call.
extern "C" {
uint32_t g_esp_before, g_esp_after, g_ebx_after, g_esi_after, g_edi_after, g_ebp_before, g_ebp_after;

// uint32_t abi_call(void* fn, int nargs, const uint32_t* args)
// cdecl.  Pushes args[nargs-1] .. args[0], calls fn, records the stack pointer
// and the callee-saved registers, then restores its own stack whatever the
// callee did to it.
uint32_t abi_call(void* fn, int nargs, const uint32_t* args);
}
__asm__(
    ".text\n"
    ".globl _abi_call\n"
    "_abi_call:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    movl 12(%ebp), %ecx\n"
    "    movl 16(%ebp), %edx\n"
    "    movl %esp, _g_esp_before\n"
    "    movl %ebp, _g_ebp_before\n"
    "1:  testl %ecx, %ecx\n"
    "    jz 2f\n"
    "    decl %ecx\n"
    "    pushl (%edx,%ecx,4)\n"
    "    jmp 1b\n"
    "2:  movl $0x5eed0b1c, %ebx\n"
    "    movl $0x5eed0e51, %esi\n"
    "    movl $0x5eed0ed1, %edi\n"
    "    call *8(%ebp)\n"
    "    movl %esp, _g_esp_after\n"
    "    movl %ebx, _g_ebx_after\n"
    "    movl %esi, _g_esi_after\n"
    "    movl %edi, _g_edi_after\n"
    "    movl %ebp, _g_ebp_after\n"
    "    movl _g_ebp_before, %ebp\n"
    "    movl _g_esp_before, %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

namespace {

// The Internet entries probe the build's maker site. Here their calls go to
// stand-ins that report no connection, so nothing leaves the machine and the
// entries still run their whole stack discipline.
BOOL WINAPI NoConnection(DWORD* flags, DWORD) {
    if (flags) *flags = 0;
    return FALSE;
}
BOOL WINAPI NoSite(const char*, DWORD, DWORD) { return FALSE; }
void* WINAPI SomeHandle(const char*, DWORD, const char*, const char*, DWORD) {
    static int handle;
    return &handle;
}
BOOL WINAPI Closed(void*) { return TRUE; }

bool KeepOffTheNetwork(HMODULE dll) {
    return wtest::PatchImport(dll, "wininet.dll", "InternetGetConnectedState",
                              reinterpret_cast<const void*>(&NoConnection)) &&
           wtest::PatchImport(dll, "wininet.dll", "InternetCheckConnectionA", reinterpret_cast<const void*>(&NoSite)) &&
           wtest::PatchImport(dll, "wininet.dll", "InternetOpenA", reinterpret_cast<const void*>(&SomeHandle)) &&
           wtest::PatchImport(dll, "wininet.dll", "InternetCloseHandle", reinterpret_cast<const void*>(&Closed));
}

// Documents and programs the library opens through the shell are not opened:
// the call goes to a stand-in that counts it and reports success.
int g_shell_calls;
HINSTANCE WINAPI NothingOpened(HWND, const char*, const char*, const char*, const char*, INT) {
    ++g_shell_calls;
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}

bool KeepProgramsFromStarting(HMODULE dll) {
    return wtest::PatchImport(dll, "shell32.dll", "ShellExecuteA", reinterpret_cast<const void*>(&NothingOpened));
}

bool CheckEntry(HMODULE dll, const calls::Entry& e) {
    const char* name = e.export_name;
    FARPROC fn = GetProcAddress(dll, name);
    if (!fn) {
        std::printf("FAIL %s: not found by its decorated name\n", name);
        return false;
    }
    std::string alias = name + 1;  // Name@N
    if (GetProcAddress(dll, alias.c_str())) {
        std::printf("FAIL %s: also found as %s\n", name, alias.c_str());
        return false;
    }
    alias.erase(alias.rfind('@'));  // Name
    if (GetProcAddress(dll, alias.c_str())) {
        std::printf("FAIL %s: also found undecorated as %s\n", name, alias.c_str());
        return false;
    }

    uintptr_t a[2];
    int nargs = calls::Arguments(e, 0, a);
    if (nargs * 4 != e.bytes) {
        std::printf("FAIL %s: its kind takes %d arguments, its name declares %d bytes\n", name, nargs, e.bytes);
        return false;
    }
    uint32_t args[2] = {static_cast<uint32_t>(a[0]), static_cast<uint32_t>(a[1])};
    // The name goes out before the call: if it never returns, the output ends with it.
    std::printf("%s: ", name);
    host::HostEnter(name);
    int shell_calls = g_shell_calls;
    abi_call(reinterpret_cast<void*>(fn), nargs, args);
    shell_calls = g_shell_calls - shell_calls;

    if (g_esp_after != g_esp_before) {
        long removed = static_cast<long>(g_esp_after - (g_esp_before - 4u * nargs));
        std::printf("FAIL: removed %ld argument bytes from the stack, its name declares %d\n", removed, e.bytes);
        return false;
    }
    if (g_ebx_after != 0x5eed0b1c || g_esi_after != 0x5eed0e51 || g_edi_after != 0x5eed0ed1 ||
        g_ebp_after != g_ebp_before) {
        std::printf("FAIL: did not preserve EBX/ESI/EDI/EBP (%08x %08x %08x %08x)\n", g_ebx_after, g_esi_after,
                    g_edi_after, g_ebp_after);
        return false;
    }
    std::printf("ok: found by its decorated name only; removed its %d bytes; kept EBX/ESI/EDI/EBP%s\n", e.bytes,
                shell_calls ? "; its shell call was caught" : "");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    host::HostStart(host::Watch::thread);
    if (argc < 3) {
        std::printf("usage: abi_host DLL _Name@N...\n");
        return 2;
    }
    int passed = 0, failed = 0;

    // The module-definition file and the entry list must agree.
    std::set<std::string> listed(argv + 2, argv + argc);
    for (const calls::Entry& e : calls::kEntries)
        if (!listed.erase(e.export_name)) {
            std::printf("FAIL %s: in the entry list but not in the module-definition file\n", e.export_name);
            ++failed;
        }
    for (const std::string& n : listed) {
        std::printf("FAIL %s: in the module-definition file but not in the entry list\n", n.c_str());
        ++failed;
    }

    char path[MAX_PATH];
    host::DosPath(argv[1], path, sizeof path);
    HMODULE dll = LoadLibraryA(path);
    if (!dll) {
        std::printf("FAIL cannot load %s (error %lu)\n", path, static_cast<unsigned long>(GetLastError()));
        std::printf("abi32: 0 passed, %d failed\n", failed + 1);
        return 1;
    }
    // Every indirect call the library makes is checked against its CFG
    // function table, as Windows 8.1 and later check it (image_checks.h).
    std::string cfg_why;
    if (!wtest::EnforceControlFlowGuard(dll, &cfg_why)) {
        std::printf("FAIL Control Flow Guard cannot be enforced: %s\n", cfg_why.c_str());
        ++failed;
    }
    if (!KeepOffTheNetwork(dll)) {
        std::printf("FAIL the library's Internet imports cannot be pointed at stand-ins\n");
        ++failed;
    } else if (!KeepProgramsFromStarting(dll)) {
        std::printf("FAIL the library's shell import cannot be pointed at a stand-in\n");
        ++failed;
    } else {
        for (const calls::Entry& e : calls::kEntries) (CheckEntry(dll, e) ? passed : failed)++;
    }
    host::HostEnter("FreeLibrary");
    if (!FreeLibrary(dll)) {
        std::printf("FAIL FreeLibrary: error %lu\n", static_cast<unsigned long>(GetLastError()));
        ++failed;
    }
    std::printf("Control Flow Guard: %lu indirect calls of the library checked\n", wtest::ControlFlowChecks());
    std::printf("abi32: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
