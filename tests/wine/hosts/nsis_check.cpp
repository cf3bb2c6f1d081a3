// Real NSIS installers against the C host: each installer (made by makensis
// from nsis/plain_entries.nsi with the shipped Rovendal.nsh) calls every plain
// entry on a staged machine and writes what each call gave; this program then
// makes the same calls through the shipped header and import library, on the
// same machine, and compares.
//
//   nsis_check.exe PRODUCT.msi LOGDIR INSTALLER.exe...
//
// The machine: the product package installed by a real msiexec installation
// (its product and its feature "Main" for the product and feature entries),
// Marquel and Presvia's release 1.3 registered, the update client's keys (each
// stamp must land in them during the installer's run), the documents folder at
// a path with a character outside ASCII (8-bit texts through a Unicode
// installer), a keyboard-shortcuts file for the Holtrun clean-up to delete and
// an open Holtrun window, whose closing prompt this program answers Cancel
// (a negative 16-bit result).  Nothing keeps an entry waiting: no Vantyx
// window, no other installation.
//
// Per installer: one line per call, "ok"/"FAIL", then "nsis: N passed, N failed".
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "apps_stage.h"
#include "frame/catalogue.h"
#include "host/entry_info.h"
#include "host_util.h"
#include "msiexec_run.h"
#include "prereq_stage.h"
#include "stage.h"

// The export's function as rovendal.h declares it (nsis_c_host.cpp), or null.
void* HeaderFunction(const char* export_name);

namespace {

const char kProduct[] = "{0E5A7C00-0000-4000-8000-00000000F021}";
const char kUpdateKey[] = "SOFTWARE\\Wise Solutions\\WiseUpdate\\Apps\\Rovendal NSIS";
const char kShortcuts[] =
    "C:\\users\\RovendalNsisOther\\Local Settings\\Application Data\\Quenrow\\RovendalNsis\\keyboard shortcuts.txt";
// "Rovendal Documents" with an e acute (0xE9 in the Western code page Wine uses here).
const char kDocuments[] = "C:\\users\\Public\\Rovendal Docum\xE9nts";

using wstage::kInstallMs;
const DWORD kInstallerMs = 300000;

std::vector<std::vector<std::string>> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::vector<std::string>> lines;
    std::string l;
    while (std::getline(in, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        std::vector<std::string> fields;
        std::stringstream parts(l);
        std::string f;
        while (std::getline(parts, f, '|')) fields.push_back(f);
        if (!l.empty() && l.back() == '|') fields.push_back("");
        lines.push_back(fields);
    }
    return lines;
}

uint64_t UnixNow() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    return t / 10000000 - 11644473600ull;
}

// "LastCheck" of an update key in the library's view, or -1.
long long LastCheck(const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ | wstage::kLibraryView, &k) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0, size = sizeof value, type = 0;
    LONG rc = RegQueryValueExA(k, "LastCheck", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(k);
    return rc == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long long>(value) : -1;
}

void ClearLastCheck(const std::string& key) {
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_SET_VALUE | wstage::kLibraryView, &k) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(k, "LastCheck");
    RegCloseKey(k);
}

bool Exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// The part of the machine each run changes, staged again before it.
struct Round {
    wstage::Machine& machine;
    wstage::AppsMachine& apps;
    const scn::Scenario& windows;
    std::vector<std::string> update_keys;

    std::string Stage() {
        apps.Reset();
        if (!apps.Stage(windows)) return "cannot open the Holtrun window: " + apps.Error();
        if (!Exists(kShortcuts) && !machine.File(kShortcuts, "", "", ""))
            return "cannot stage " + std::string(kShortcuts) + ": " + machine.Error();
        for (const std::string& k : update_keys) ClearLastCheck(k);
        return "";
    }
    // What the calls must have changed between the two times.
    std::string Changed(uint64_t from, uint64_t to) const {
        std::string wrong;
        for (const std::string& k : update_keys) {
            long long at = LastCheck(k);
            if (at < 0 || static_cast<uint64_t>(at) + 2 < from || static_cast<uint64_t>(at) > to + 2)
                wrong +=
                    " " + k + " LastCheck " + (at < 0 ? "not stamped" : std::to_string(at) + ", outside the run") + ";";
        }
        if (Exists(kShortcuts)) wrong += " the keyboard-shortcuts file is still there;";
        return wrong;
    }
};

}  // namespace

int main(int argc, char** argv) {
    host::HostStart(host::Watch::thread);
    // The installers' boxes are answered too (Cancel).
    host::g_answer_any_process = true;
    if (argc < 4) {
        std::printf("usage: nsis_check PRODUCT.msi LOGDIR INSTALLER.exe...\n");
        return 2;
    }
    char package[MAX_PATH], logdir[MAX_PATH];
    host::DosPath(argv[1], package, sizeof package);
    host::DosPath(argv[2], logdir, sizeof logdir);
    CreateDirectoryA(logdir, nullptr);
    host::g_limit_ms = kInstallerMs + 30000;
    int passed = 0, failed = 0;
    auto verdict = [&](bool ok, const std::string& what) {
        (ok ? passed : failed)++;
        std::printf("%s %s\n", ok ? "ok" : "FAIL", what.c_str());
    };

    const std::string msiexec = wstage::Msiexec();
    const std::string log = std::string(logdir) + "\\nsis-product.log";
    DWORD rc = 1;
    host::HostEnter("installing the product package");
    bool installed =
        wstage::RunProgram(msiexec + " /i \"" + package + "\" /qn /l*v \"" + log + "\"", kInstallMs, &rc) && rc == 0;
    wstage::EndInstallers();
    verdict(installed, "the product package installed by msiexec (log " + log + ")");

    wstage::Machine machine;
    wstage::PrereqMachine prereq;
    wstage::AppsMachine apps;
    scn::Scenario documents;
    documents.call.entry = "_GetUserAppDir@4";
    documents.machine.folders = {{CSIDL_PERSONAL, kDocuments, true}};
    scn::Scenario holtrun;
    holtrun.machine.windows = {{"RovendalOtherClass", u"Report.hpj - Holtrun"}};
    const std::string marquel_key =
        std::string("SOFTWARE\\Wise Solutions\\WiseUpdate\\Apps\\") + cat::kApplications[cat::CLA_MARQUEL].update_name;
    std::string staged;
    if (!machine.Product(cat::kProductCode[cat::MQ_A], 5) || !machine.Product(cat::kProductCode[cat::PV_L2A], 5) ||
        !machine.Key(HKEY_LOCAL_MACHINE, marquel_key) || !machine.Key(HKEY_LOCAL_MACHINE, kUpdateKey))
        staged = machine.Error();
    else if (!prereq.Stage(documents))
        staged = prereq.Error();
    Round round{machine, apps, holtrun, {marquel_key, kUpdateKey}};
    verdict(staged.empty(), "machine staged" + (staged.empty() ? "" : ": " + staged));

    for (int i = 3; i < argc && staged.empty(); ++i) {
        char installer[MAX_PATH];
        host::DosPath(argv[i], installer, sizeof installer);
        const std::string name = std::strrchr(installer, '\\') ? std::strrchr(installer, '\\') + 1 : installer;
        const std::string results = std::string(installer) + ".results";
        DeleteFileA(results.c_str());
        std::string wrong = round.Stage();
        const uint64_t from = UnixNow();
        host::HostEnter(name.c_str());
        DWORD exit_code = 1;
        if (wrong.empty() && !wstage::RunProgram("\"" + std::string(installer) + "\" /S", kInstallerMs, &exit_code))
            wrong = "still running after " + std::to_string(kInstallerMs / 1000) + " s";
        else if (wrong.empty() && exit_code != 0)
            wrong = "ended with " + std::to_string(exit_code);
        if (wrong.empty()) wrong = round.Changed(from, UnixNow());
        verdict(wrong.empty(), name + ": ran" + (wrong.empty() ? " and changed what its calls change" : ":" + wrong));

        const std::vector<std::vector<std::string>> lines = ReadLines(results);
        std::map<std::string, int> called;
        bool ended = false;
        std::vector<std::pair<std::vector<std::string>, std::string>> calls;  // line, what the installer got
        for (const std::vector<std::string>& f : lines) {
            if (f.size() == 7 && f[0] == "call") {
                calls.push_back({f, f[4]});
                if (f[5] != "0" || f[6] != "0")
                    verdict(false,
                            name + ": " + f[1] + (f[5] != "0" ? " left the library loaded" : " set the error flag"));
            } else if (f.size() == 4 && f[0] == "missing") {
                verdict(f[2] == "error" && f[3] == "1",
                        name + ": " + f[1] + " of a library that is not there or lacks it gave \"" + f[2] +
                            "\" with the error flag " + (f[3] == "1" ? "set" : "clear"));
            } else if (f.size() == 2 && f[0] == "stack") {
                verdict(f[1] == "sentinel", name + ": the stack after the failed calls holds \"" + f[1] + "\"");
            } else if (!f.empty() && f[0] == "end") {
                ended = true;
            }
        }
        verdict(ended, name + ": wrote all its results to " + results);

        // The same calls through the header, on the same machine.
        wrong = round.Stage();
        const uint64_t again = UnixNow();
        for (const auto& c : calls) {
            const std::vector<std::string>& f = c.first;
            const rov::EntryInfo* e = rov::FindEntry(f[1].c_str());
            void* fn = HeaderFunction(f[1].c_str());
            if (!e || !fn || rov::IsCustomAction(*e)) {
                verdict(false, name + ": called " + f[1] + ", not a plain entry of the list");
                continue;
            }
            ++called[e->export_name];
            const char* texts[2] = {f[2].c_str(), f[3].c_str()};
            host::HostEnter(e->export_name);
            rov::Result r = rov::Call(fn, *e, 0, texts, rov::TextCount(*e));
            const std::string want = rov::HasTextResult(*e) ? (r.text ? r.text : "") : std::to_string(r.number);
            std::string args;
            for (int t = 0; t < rov::TextCount(*e); ++t) args += (t ? ", \"" : "\"") + f[2 + t] + "\"";
            verdict(c.second == want, name + ": " + e->export_name + "(" + args + ") = \"" + c.second + "\"" +
                                          (c.second == want ? "" : ", the C host got \"" + want + "\""));
        }
        if (wrong.empty()) wrong = round.Changed(again, UnixNow());
        verdict(wrong.empty(), name + ": the C host's calls changed the same" + (wrong.empty() ? "" : ":" + wrong));
        for (const rov::EntryInfo& e : rov::kEntryTable)
            if (!rov::IsCustomAction(e) && called[e.export_name] == 0)
                verdict(false, name + ": never called " + e.export_name);
        apps.Reset();
    }

    apps.Reset();
    prereq.Reset();
    machine.Reset();
    if (installed) {
        DWORD unused;
        wstage::RunProgram(msiexec + " /x " + kProduct + " /qn", kInstallMs, &unused);
        wstage::EndInstallers();
    }
    std::printf("nsis: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
