// The structured-exception guard against the real exception dispatch of Windows
// (run under Wine, 64-bit and 32-bit): an access violation or a raised exception
// inside the guarded body gives 0 and goes no further, exceptions handled deeper
// stay there, and the thread's handler chain and stack are as before.
//
//   exception_guard_test.exe [Rovendal.dll]
//
// Given the library, it also proves the guard where it is used: the library's
// imports of the Internet and installer functions are pointed at stand-ins
// (one of which faults), and the two Internet entries must write QKINTERNET =
// "0", close what they opened and return 0.
//
// 32-bit: every case runs twice in the one process (a 32-bit process under
// qemu takes about a minute to start). First with Wine's RtlUnwind, which keeps
// EBX, ESI and EDI; then as on x86 Windows, whose RtlUnwind returns with the
// three zeroed: this program's and the library's imports of it are pointed at
// a stand-in that calls the real one and zeroes them. A guard that keeps a
// value in one of them across the call recovers under Wine and dies on Windows.
//
// What only Windows enforces is enforced here too (image_checks.h): the
// library's SafeSEH table is checked against the handler chain at every
// exception, as Windows' dispatcher checks it (32-bit), and its Control Flow
// Guard check pointers lead to a checker of its function table. The guard's
// own call of its body goes through the same check, here as in the library.
// The library's stack cookie must be seeded at load, and by its own DllMain
// where the loader leaves it (Windows 2000, XP), differently in a second
// process (--cookie DLL prints it there), always in the form Microsoft's /GS
// runtime gives a cookie; an overrun seen by a cookie check
// must end the process at once with STATUS_STACK_BUFFER_OVERRUN, nothing
// raised, by a fast fail where the system has one and by TerminateProcess
// where it does not (--overrun ANSWER DLL, in a second process each). And the
// checkers themselves refuse what Windows refuses, against the library's own
// tables: each refusal must end a second process with its FAIL line (--refuse
// WHAT DLL).
//
// Prints one line per case and exits with the number of failed cases.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "image_checks.h"
#include "import_patch.h"
#include "platform/exception_guard.h"

// This program's copy of the guard (built as the library's is) calls its body
// through the same check pointers as the library: here the checker of
// image_checks.cpp, which counts the calls.
extern "C" {
void wtest_cfg_check_thunk();
void (*__guard_check_icall_fptr)() = &wtest_cfg_check_thunk;
#if defined(__x86_64__)
void wtest_cfg_dispatch_thunk();
void (*__guard_dispatch_icall_fptr)() = &wtest_cfg_dispatch_thunk;
#endif
}

namespace {

int g_failures = 0;
const char* g_run = "";  // which RtlUnwind the cases run with, before each line

void Check(bool ok, const char* what) {
    std::printf("%s  %s%s\n", ok ? "ok  " : "FAIL", g_run, what);
    std::fflush(stdout);
    if (!ok) ++g_failures;
}

int32_t ReturnsSeven(void*) { return 7; }

int32_t WritesThroughNull(void*) {
    // A volatile pointer: the compiler cannot see it is null and drop the store.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    return 1;
}

int32_t ReadsFromLowAddress(void*) {
    volatile const int* low = reinterpret_cast<const int*>(static_cast<uintptr_t>(0x10));
    return *low + 1;
}

int32_t RaisesNonContinuable(void*) {
    RaiseException(0xE0524F56, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return 1;
}

// The fault three calls deep, with frames between that hold stack data.
__attribute__((noinline)) int32_t Deep(int depth) {
    volatile char pad[64];
    pad[0] = static_cast<char>(depth);
    if (depth == 0) return WritesThroughNull(nullptr);
    return Deep(depth - 1) + pad[0];
}
int32_t FaultsDeep(void*) { return Deep(3); }

// The fault inside a system library: ntdll copies from an unmapped address.
int32_t FaultsInSystemLibrary(void*) {
    char target[8];
    RtlMoveMemory(target, reinterpret_cast<const void*>(static_cast<uintptr_t>(0x20)), sizeof(target));
    return target[0] == 0 ? 2 : 3;
}

// An inner guard keeps its own exception: the outer body goes on and returns 5.
int32_t InnerGuardCatches(void* seen) {
    *static_cast<int32_t*>(seen) = plat::RunGuarded(&WritesThroughNull, nullptr);
    return 5;
}

// A vectored handler sees every exception first; it counts them so the test
// knows the faults really happened.
volatile LONG g_exceptions = 0;
LONG CALLBACK CountException(EXCEPTION_POINTERS*) {
    InterlockedIncrement(&g_exceptions);
    return EXCEPTION_CONTINUE_SEARCH;
}

#if defined(__i386__)
void* ChainHead() { return reinterpret_cast<void*>(__readfsdword(0)); }
#else
void* ChainHead() { return nullptr; }
#endif

}  // namespace

#if defined(__i386__)
// RtlUnwind as x86 Windows' returns: the real one's work, then EBX, ESI and EDI
// zeroed. stdcall with four arguments, like the function it stands in for.
extern "C" {
void* g_real_rtl_unwind = nullptr;
void __stdcall WindowsLikeRtlUnwind(void* target_frame, void* target_ip, EXCEPTION_RECORD* record, void* return_value);
}
asm(R"(
    .text
    .globl _WindowsLikeRtlUnwind@16
_WindowsLikeRtlUnwind@16:
    pushl 16(%esp)              # the four arguments again, the last first
    pushl 16(%esp)
    pushl 16(%esp)
    pushl 16(%esp)
    call *_g_real_rtl_unwind    # stdcall: takes its arguments off the stack
    xorl %ebx, %ebx
    xorl %esi, %esi
    xorl %edi, %edi
    ret $16
)");
#endif

namespace {

#if defined(__i386__)
// Points a module's import of kernel32.dll!RtlUnwind at the stand-in.
bool UnwindAsWindows(HMODULE module) {
    return wtest::PatchImport(module, "kernel32.dll", "RtlUnwind",
                              reinterpret_cast<const void*>(&WindowsLikeRtlUnwind));
}
#endif

// --- the guard inside the library ---------------------------------------------

// What the stand-ins do and saw.
enum Behaviour { Answer, Fault };
Behaviour g_connected_state = Answer;
Behaviour g_check = Answer;
Behaviour g_open = Answer;   // faults before it gives a handle
Behaviour g_close = Answer;  // faults after the handle is closed
int g_opened = 0;
int g_closed = 0;
std::vector<std::string> g_writes;  // "NAME=value" of each property written

void WriteThroughNull() {
    // A volatile pointer: the compiler cannot see it is null and drop the store.
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

BOOL WINAPI FakeConnectedState(DWORD* flags, DWORD) {
    if (g_connected_state == Fault) WriteThroughNull();
    if (flags != nullptr) *flags = 0;
    return TRUE;
}
BOOL WINAPI FakeCheckConnection(const char*, DWORD, DWORD) {
    if (g_check == Fault) WriteThroughNull();
    return TRUE;
}
void* WINAPI FakeOpen(const char*, DWORD, const char*, const char*, DWORD) {
    if (g_open == Fault) WriteThroughNull();
    ++g_opened;
    static int handle;
    return &handle;
}
BOOL WINAPI FakeClose(void*) {
    ++g_closed;
    if (g_close == Fault) WriteThroughNull();
    return TRUE;
}
UINT WINAPI FakeSetProperty(ULONG, const char* name, const char* value) {
    g_writes.push_back(std::string(name) + "=" + (value ? value : ""));
    return 0;
}

typedef UINT(WINAPI* CustomAction)(ULONG);

// A Unix path (as CTest passes it) is the same file on Wine's drive Z:.
std::string WindowsPath(const char* given) {
    std::string path = given;
    if (!path.empty() && path[0] == '/') {
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
        path = "Z:" + path;
    }
    return path;
}

// Runs this program again with ARGS; its exit code and what it printed.
DWORD RunSelf(const std::string& args, std::string* output) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return 0xFFFFFFFF;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = write_end;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::string command = "\"" + std::string(self) + "\" " + args;
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(write_end);
    DWORD code = 0xFFFFFFFF;
    if (started) {
        char buffer[256];
        DWORD n;
        while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) output->append(buffer, n);
        WaitForSingleObject(pi.hProcess, 120000);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    CloseHandle(read_end);
    return code;
}

std::string Hex(uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

// Wine's loader seeds a registered cookie itself, as Windows Vista and later
// do; Windows 2000 and XP leave it at the default value for DllMain to seed.
// This puts VALUE where the loader leaves the cookie and calls the entry point
// again as for a process attach (it does nothing else), as such a loader would.
uintptr_t SeedFrom(HMODULE dll, uintptr_t value) {
    uintptr_t* cookie = wtest::StackCookieSlot(dll);
    if (cookie == nullptr) return 0;
    *cookie = value;
    auto base = reinterpret_cast<unsigned char*>(dll);
    auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    auto entry =
        reinterpret_cast<BOOL(WINAPI*)(HINSTANCE, DWORD, void*)>(base + nt->OptionalHeader.AddressOfEntryPoint);
    entry(dll, DLL_PROCESS_ATTACH, nullptr);
    return *cookie;
}
uintptr_t SeedAsOldWindows(HMODULE dll) { return SeedFrom(dll, wtest::kDefaultStackCookie); }

// A cookie in the form Microsoft's /GS runtime gives one: not 0, not the
// default, and on x86 a high word that is not clear (the runtime takes such a
// cookie for one nobody seeded); on x86-64 within 48 bits.
bool CookieWellFormed(uintptr_t cookie) {
#if defined(_WIN64)
    return cookie != 0 && cookie != wtest::kDefaultStackCookie && (cookie >> 48) == 0;
#else
    return cookie != 0 && cookie != wtest::kDefaultStackCookie && (cookie & 0xFFFF0000u) != 0;
#endif
}

// The cookie, seeded at load and per process, by the loader or by DllMain.
void CheckStackCookie(HMODULE dll, const char* library) {
    uintptr_t cookie = wtest::StackCookie(dll);
    Check(cookie != 0 && cookie != wtest::kDefaultStackCookie,
          ("the stack cookie is seeded at load (" + Hex(cookie) + ")").c_str());
    uintptr_t own = SeedAsOldWindows(dll);
    Check(CookieWellFormed(own),
          ("DllMain seeds a cookie the loader left at the default value (" + Hex(own) + ")").c_str());
    std::string other;
    RunSelf("--cookie \"" + WindowsPath(library) + "\"", &other);
    while (!other.empty() && (other.back() == '\n' || other.back() == '\r')) other.pop_back();
    Check(!other.empty() && other != Hex(own) && other != Hex(wtest::kDefaultStackCookie) && other != "0",
          ("a second process's DllMain seeds another cookie (" + other + ")").c_str());

    // What DllMain makes of what a loader left in the cookie.
    struct Left {
        uintptr_t value;
        bool kept;
        const char* what;
    };
    const Left lefts[] = {
#if defined(_WIN64)
        {0x0000123456789ABCull, true, "a cookie the loader seeded is kept"},
#else
        {0x12345678u, true, "a cookie the loader seeded is kept"},
        {0x00004321u, false, "a cookie with a clear high word counts as unseeded: DllMain seeds it"},
#endif
    };
    for (const Left& left : lefts) {
        uintptr_t after = SeedFrom(dll, left.value);
        bool ok = left.kept ? after == left.value : after != left.value && CookieWellFormed(after);
        Check(ok, (std::string(left.what) + " (" + Hex(left.value) + " gave " + Hex(after) + ")").c_str());
    }

    // Every cookie DllMain makes is well formed: one in 65,536 outputs of the
    // mixing alone has a clear high word (x86), nearly every one has bits
    // above 48 (x86-64).
    const int kSeedings = 1 << 18;
    int bad = 0;
    uintptr_t first_bad = 0;
    for (int i = 0; i < kSeedings; ++i) {
        uintptr_t seeded = SeedAsOldWindows(dll);
        if (!CookieWellFormed(seeded) && bad++ == 0) first_bad = seeded;
    }
    Check(bad == 0, ("262144 cookies seeded by DllMain, each in the /GS runtime's form (" + std::to_string(bad) +
                     " not" + (bad != 0 ? ", the first " + Hex(first_bad) : std::string()) + ")")
                        .c_str());
}

void CheckLibrary(const char* given, bool unwind_as_windows) {
    std::string path = WindowsPath(given);
    HMODULE dll = LoadLibraryA(path.c_str());
    Check(dll != nullptr, "the library loads");
    if (dll == nullptr) return;
    if (!unwind_as_windows) CheckStackCookie(dll, given);
    std::string why;
    unsigned long cfg_before = wtest::ControlFlowChecks(), seh_before = wtest::SafeSehHandlersChecked();
    bool cfg_enforced = wtest::EnforceControlFlowGuard(dll, &why);
    Check(cfg_enforced, ("the library's CFG check is enforced" + (cfg_enforced ? "" : ": " + why)).c_str());
#if defined(__i386__)
    // Once per process: the vectored handler stays for the second run.
    static bool seh_enforced = false;
    if (!seh_enforced) {
        seh_enforced = wtest::EnforceSafeSeh(dll, &why);
        Check(seh_enforced, ("the library's SafeSEH table is enforced" + (seh_enforced ? "" : ": " + why)).c_str());
    }
#endif
    struct Patch {
        const char* dll;
        const char* function;
        const void* stand_in;
    } patches[] = {
        {"wininet.dll", "InternetGetConnectedState", reinterpret_cast<const void*>(&FakeConnectedState)},
        {"wininet.dll", "InternetCheckConnectionA", reinterpret_cast<const void*>(&FakeCheckConnection)},
        {"wininet.dll", "InternetOpenA", reinterpret_cast<const void*>(&FakeOpen)},
        {"wininet.dll", "InternetCloseHandle", reinterpret_cast<const void*>(&FakeClose)},
        {"msi.dll", "MsiSetPropertyA", reinterpret_cast<const void*>(&FakeSetProperty)},
    };
    bool patched = true;
    for (const Patch& p : patches) patched = wtest::PatchImport(dll, p.dll, p.function, p.stand_in) && patched;
    Check(patched, "the library's Internet and installer imports are replaced");
#if defined(__i386__)
    if (unwind_as_windows) {
        patched = UnwindAsWindows(dll) && patched;
        Check(patched, "the library's RtlUnwind import is replaced");
    }
#else
    (void)unwind_as_windows;
#endif
    auto check =
        reinterpret_cast<CustomAction>(reinterpret_cast<void*>(GetProcAddress(dll, "_CheckInternetConnection@4")));
    auto connect = reinterpret_cast<CustomAction>(reinterpret_cast<void*>(GetProcAddress(dll, "_ConnectToInternet@4")));
    if (!patched || check == nullptr || connect == nullptr) return;

    struct Case {
        const char* what;
        Behaviour state, probe, open, close;
        CustomAction entry;
        const char* written;  // "": nothing written
        int opened, closed;
    };
    const Case cases[] = {
        {"check, nothing faults: QKINTERNET=1", Answer, Answer, Answer, Answer, check, "QKINTERNET=1", 0, 0},
        {"check, fault in InternetCheckConnectionA: QKINTERNET=0", Answer, Fault, Answer, Answer, check, "QKINTERNET=0",
         0, 0},
        {"check, fault in InternetGetConnectedState: QKINTERNET=0", Fault, Answer, Answer, Answer, check,
         "QKINTERNET=0", 0, 0},
        {"connect, fault in InternetCheckConnectionA: QKINTERNET=0, handle closed", Answer, Fault, Answer, Answer,
         connect, "QKINTERNET=0", 1, 1},
        {"connect, fault in InternetOpenA: nothing written, nothing to close", Answer, Answer, Fault, Answer, connect,
         "", 0, 0},
        {"connect, fault in InternetCloseHandle: QKINTERNET=1 stands", Answer, Answer, Answer, Fault, connect,
         "QKINTERNET=1", 1, 1},
    };
    for (const Case& c : cases) {
        g_connected_state = c.state;
        g_check = c.probe;
        g_open = c.open;
        g_close = c.close;
        g_opened = g_closed = 0;
        g_writes.clear();
        UINT result = c.entry(0x1001);
        bool handles_ok = g_opened == c.opened && g_closed == c.closed;
        std::string seen = "result " + std::to_string(result) + ", opened " + std::to_string(g_opened) + ", closed " +
                           std::to_string(g_closed) + ", wrote";
        for (const std::string& w : g_writes) seen += " " + w;
        bool written_ok = c.written[0] == '\0' ? g_writes.empty() : (g_writes.size() == 1 && g_writes[0] == c.written);
        bool ok = result == 0 && written_ok && handles_ok;
        Check(ok, (std::string(c.what) + (ok ? "" : " (" + seen + ")")).c_str());
    }
    Check(wtest::ControlFlowChecks() > cfg_before, "the library's indirect calls went through the CFG checker");
#if defined(__i386__)
    Check(wtest::SafeSehHandlersChecked() > seh_before,
          "the guard's handler was met on the chain and found in the SafeSEH table");
#else
    (void)seh_before;
#endif
    FreeLibrary(dll);
}

// --overrun ANSWER DLL: a property read whose stand-in overwrites the cookie
// while the entry's buffer for it is on the stack, as an overrun of that
// buffer would. The check of the first protected frame to return must end the
// process: exit code STATUS_STACK_BUFFER_OVERRUN, and nothing raised that a
// handler (this vectored one, or a guard) could see and carry on from. The
// library's question whether the system fast-fails gets the system's own
// answer (ANSWER "system") or Windows 7's and older, no ("no"); the child
// prints the answer, and "terminated" when the library ends the process
// itself, so that the parent sees which way it went.
uintptr_t* g_cookie = nullptr;
bool g_fast_fail_answer_no = false;
UINT WINAPI OverrunGetProperty(ULONG, const char*, char* value, DWORD* size) {
    *g_cookie ^= 0x5A5A;
    if (value != nullptr && size != nullptr && *size > 0) value[0] = '\0';
    if (size != nullptr) *size = 0;
    return 0;
}
BOOL WINAPI AnswerFeature(DWORD feature) {
    BOOL present =
        g_fast_fail_answer_no && feature == PF_FASTFAIL_AVAILABLE ? FALSE : IsProcessorFeaturePresent(feature);
    std::printf("feature %lu: %d\n", static_cast<unsigned long>(feature), present ? 1 : 0);
    std::fflush(stdout);
    return present;
}
BOOL WINAPI ReportTerminate(HANDLE process, UINT code) {
    std::printf("terminated\n");
    std::fflush(stdout);
    return TerminateProcess(process, code);
}
LONG CALLBACK ReportRaised(EXCEPTION_POINTERS* e) {
    std::printf("raised %08lx\n", static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode));
    std::fflush(stdout);
    return EXCEPTION_CONTINUE_SEARCH;
}
int Overrun(const char* answer, const char* library) {
    HMODULE dll = LoadLibraryA(WindowsPath(library).c_str());
    if (dll == nullptr) return 2;
    g_cookie = wtest::StackCookieSlot(dll);
    if (g_cookie == nullptr) return 2;
    g_fast_fail_answer_no = std::strcmp(answer, "no") == 0;
    wtest::PatchImport(dll, "msi.dll", "MsiGetPropertyA", reinterpret_cast<const void*>(&OverrunGetProperty));
    wtest::PatchImport(dll, "msi.dll", "MsiSetPropertyA", reinterpret_cast<const void*>(&FakeSetProperty));
    wtest::PatchImport(dll, "kernel32.dll", "IsProcessorFeaturePresent", reinterpret_cast<const void*>(&AnswerFeature));
    wtest::PatchImport(dll, "kernel32.dll", "TerminateProcess", reinterpret_cast<const void*>(&ReportTerminate));
    AddVectoredExceptionHandler(1, &ReportRaised);
#if defined(__i386__)
    // Called before ReportRaised: where the fast fail arrives as an exception
    // (32-bit Wine under qemu-i386), the process ends as on Windows.
    std::string why;
    if (!wtest::EndFastFailAsWindows(dll, &why)) return std::printf("not armed: %s\n", why.c_str()), 2;
#endif
    auto entry =
        reinterpret_cast<CustomAction>(reinterpret_cast<void*>(GetProcAddress(dll, "_GetProductInstallState@4")));
    if (entry == nullptr) return 2;
    entry(0x1001);
    std::printf("returned\n");
    return 0;
}

void CheckOverrunEndsProcess(const char* library) {
    const BOOL fast_fails = IsProcessorFeaturePresent(PF_FASTFAIL_AVAILABLE);
    struct Way {
        const char* answer;
        std::string printed;  // all the child prints
        const char* what;
    };
    const Way ways[] = {
        {"system", fast_fails ? "feature 23: 1" : "feature 23: 0|terminated",
         fast_fails ? "where the system fast-fails (as here), by the fast fail"
                    : "where the system does not fast-fail (as here), by TerminateProcess"},
        {"no", "feature 23: 0|terminated",
         "where the system does not fast-fail (Windows 7 and older), by TerminateProcess"},
    };
    for (const Way& way : ways) {
        std::string output, clean;
        DWORD code = RunSelf(std::string("--overrun ") + way.answer + " \"" + WindowsPath(library) + "\"", &output);
        for (char c : output) {
            if (c != '\r') clean += c == '\n' ? '|' : c;
        }
        while (!clean.empty() && clean.back() == '|') clean.pop_back();
        Check(code == 0xC0000409 && clean == way.printed,
              ("a cookie found overwritten ends the process at once with STATUS_STACK_BUFFER_OVERRUN, nothing "
               "raised, " +
               std::string(way.what) + " (exit " + Hex(code) + ", printed: " + clean + ")")
                  .c_str());
    }
}

// --refuse WHAT DLL: with the checks armed, what Windows refuses of the
// library's image; the checker must end the process (exit 3, its FAIL line)
// before the refused call or handler runs. The export used starts on 16 bytes,
// so Windows' CFG bitmap admits its first byte and no other.
//  cfg:      through the library's check pointer, the export's address (in its
//            CFG function table: accepted), then that address + 1.
//  dispatch: (x86-64) the address + 1 through the dispatch pointer, which
//            compiled code calls and which would jump there.
//  safeseh:  (x86) an FS:[0] record whose handler is the export, which the
//            SafeSEH table does not list, then an exception.
const char kRefusedExport[] = "_GetProductInstallState@4";

// Last of the vectored handlers: an exception the checks let through (the
// SafeSEH case's, or a fault where a call went on into the middle of code)
// ends the process here, rather than reach the export as a handler or a
// debugger that waits.
LONG CALLBACK ReportNotRefused(EXCEPTION_POINTERS* e) {
    std::printf("not refused: exception %08lx\n", static_cast<unsigned long>(e->ExceptionRecord->ExceptionCode));
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
    return EXCEPTION_CONTINUE_SEARCH;
}

int RefuseInChild(const char* what, const char* library) {
    HMODULE dll = LoadLibraryA(WindowsPath(library).c_str());
    auto target = dll != nullptr ? reinterpret_cast<uintptr_t>(GetProcAddress(dll, kRefusedExport)) : 0;
    if (target == 0) return 2;
    AddVectoredExceptionHandler(0, &ReportNotRefused);
    std::string why;
    if (std::strcmp(what, "safeseh") == 0) {
#if defined(__i386__)
        if (!wtest::EnforceSafeSeh(dll, &why)) return std::printf("not armed: %s\n", why.c_str()), 2;
        struct {
            void* next;
            uintptr_t handler;
        } record = {ChainHead(), target};  // on the stack, as Windows requires
        __writefsdword(0, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&record)));
        RaiseException(0xE0524F57, 0, 0, nullptr);
        __writefsdword(0, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(record.next)));
#endif
        return 2;
    }
    if (!wtest::EnforceControlFlowGuard(dll, &why)) return std::printf("not armed: %s\n", why.c_str()), 2;
    if (target % 16 != 0) return std::printf("%s does not start on 16 bytes\n", kRefusedExport), 2;
    void* const* check = wtest::ControlFlowCheckSlot(dll);
    if (std::strcmp(what, "cfg") == 0 && check != nullptr) {
#if defined(__i386__)
        auto call = reinterpret_cast<void(__fastcall*)(uintptr_t)>(*check);
#else
        auto call = reinterpret_cast<void (*)(uintptr_t)>(*check);
#endif
        call(target);
        std::printf("accepted RVA 0x%s\n", Hex(target - reinterpret_cast<uintptr_t>(dll)).c_str());
        std::fflush(stdout);
        call(target + 1);
    }
#if defined(__x86_64__)
    void* const* dispatch = wtest::ControlFlowDispatchSlot(dll);
    if (std::strcmp(what, "dispatch") == 0 && dispatch != nullptr) {
        asm volatile("call *%1"
                     :
                     : "a"(target + 1), "r"(*dispatch)
                     : "rcx", "rdx", "r8", "r9", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "memory",
                       "cc");
    }
#endif
    std::printf("not refused\n");
    return 0;
}

// Each refusal, in a second process against the library's own tables.
void CheckRefusals(const char* library) {
    std::string path = WindowsPath(library);
    HMODULE dll = LoadLibraryA(path.c_str());
    auto address = dll != nullptr ? reinterpret_cast<uintptr_t>(GetProcAddress(dll, kRefusedExport)) : 0;
    std::string rva = Hex(address - reinterpret_cast<uintptr_t>(dll)),
                after = Hex(address + 1 - reinterpret_cast<uintptr_t>(dll));
    if (dll != nullptr) FreeLibrary(dll);
    std::string cfg_line = "FAIL Control Flow Guard: the library calls RVA 0x" + after + " indirectly, which is not in";
    struct Refusal {
        const char* mode;
        const char* what;
        std::string accepted, refused;  // must be printed, in this order
    };
    const Refusal refusals[] = {
        {"cfg", "CFG: through the check pointer an export's address passes and the address + 1 ends the process",
         "accepted RVA 0x" + rva + "\n", cfg_line},
#if defined(__x86_64__)
        {"dispatch", "CFG: through the dispatch pointer an export's address + 1 ends the process", "", cfg_line},
#else
        {"safeseh",
         "SafeSEH: a handler in the library that its table does not list (an export) ends the process at an "
         "exception, not called",
         "", "FAIL SafeSEH: the handler at RVA 0x" + rva + " on the FS:[0] chain is not in the image's SafeSEH table"},
#endif
    };
    for (const Refusal& r : refusals) {
        std::string output, clean;
        DWORD code = RunSelf(std::string("--refuse ") + r.mode + " \"" + path + "\"", &output);
        for (char c : output) {
            if (c != '\r') clean += c;
        }
        size_t accepted = clean.find(r.accepted), refused = clean.find(r.refused);
        bool ok = address != 0 && code == 3 && accepted != std::string::npos && refused != std::string::npos &&
                  accepted <= refused;
        for (char& c : clean) {
            if (c == '\n') c = '|';
        }
        Check(ok, (std::string(r.what) + (ok ? "" : " (exit " + Hex(code) + ", printed: " + clean + ")")).c_str());
    }
}

// Every case of the guard alone, then (given the library) inside its entries.
void RunCases(const char* library, bool unwind_as_windows) {
    void* chain_before = ChainHead();

    Check(plat::RunGuarded(&ReturnsSeven, nullptr) == 7, "a body that returns gives its result");
    Check(plat::RunGuarded(&WritesThroughNull, nullptr) == 0, "an access violation (write) gives 0");
    Check(plat::RunGuarded(&ReadsFromLowAddress, nullptr) == 0, "an access violation (read) gives 0");
    Check(plat::RunGuarded(&RaisesNonContinuable, nullptr) == 0, "a raised non-continuable exception gives 0");
    Check(plat::RunGuarded(&FaultsDeep, nullptr) == 0, "a fault three frames deep gives 0");
    Check(plat::RunGuarded(&FaultsInSystemLibrary, nullptr) == 0, "a fault inside a system library gives 0");

    int32_t inner = -1;
    Check(plat::RunGuarded(&InnerGuardCatches, &inner) == 5 && inner == 0,
          "an exception handled deeper stays there; the outer body completes");

    const LONG kRounds = 200;  // a 32-bit run goes through qemu: keep it short
    g_exceptions = 0;
    PVOID counter = AddVectoredExceptionHandler(1, &CountException);
    bool all_zero = true;
    for (int i = 0; i < kRounds; ++i) {
        if (plat::RunGuarded(&WritesThroughNull, nullptr) != 0) all_zero = false;
        if (plat::RunGuarded(&ReturnsSeven, nullptr) != 7) all_zero = false;
    }
    RemoveVectoredExceptionHandler(counter);
    Check(all_zero && g_exceptions == kRounds, "200 faults in a row: each raised, each gives 0, the stack holds");
    Check(ChainHead() == chain_before, "the handler chain is as it was");

    // The guard's hand-written call of its body goes through CFG's check.
    unsigned long checks = wtest::ControlFlowChecks();
    plat::RunGuarded(&ReturnsSeven, nullptr);
    Check(wtest::ControlFlowChecks() == checks + 1, "the guard calls its body through the CFG check");

    if (library != nullptr) {
        CheckLibrary(library, unwind_as_windows);
        Check(ChainHead() == chain_before, "the handler chain is as it was after the library's entries");
    }
}

}  // namespace

int main(int argc, char** argv) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc == 3 && std::strcmp(argv[1], "--cookie") == 0) {
        HMODULE dll = LoadLibraryA(WindowsPath(argv[2]).c_str());
        std::printf("%s\n", Hex(dll != nullptr ? SeedAsOldWindows(dll) : 0).c_str());
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--overrun") == 0) return Overrun(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--refuse") == 0) return RefuseInChild(argv[2], argv[3]);
    const char* library = argc > 1 ? argv[1] : nullptr;

    RunCases(library, false);
    if (library != nullptr) {
        CheckOverrunEndsProcess(library);
        CheckRefusals(library);
    }

#if defined(__i386__)
    // The same cases with RtlUnwind returning as on x86 Windows, for this
    // program's guard and (patched as it loads) the library's.
    g_run = "[unwind as on Windows] ";
    g_real_rtl_unwind = reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "RtlUnwind"));
    bool replaced = g_real_rtl_unwind != nullptr && UnwindAsWindows(GetModuleHandleA(nullptr));
    Check(replaced, "this program's RtlUnwind import is replaced");
    if (replaced) RunCases(library, true);
#endif

    std::printf("%d failure(s)\n", g_failures);
    return g_failures;
}
