// Real installations: a package whose custom actions are the library's
// custom-action entries (actions.msi, built from the entry list) is installed
// by the Windows Installer (msiexec /qn) on a machine staged as a shared
// scenario says, the properties the action wrote are read from the
// installer's verbose log, the keys, values and files it must leave behind are
// checked on the machine, and the web pages it opened are caught at the
// handler of web addresses (page_catch.h).  For each custom-action entry: its first scenario
// that reaches a finding and its first that does not, among those an
// installation can carry (the scenario's properties go on the msiexec command
// line, so the installer's own properties are left out).
//
//   install_check.exe PACKAGE.msi LOGDIR [--demo] [--basic-ui] [NAME...]
//
// Every installation runs without UI (/qn, UILevel 2), or with --basic-ui at
// Basic UI (/qb, UILevel 3: unattended, a progress bar only): a message box
// shown in one fails it (answered by this program's watcher, it would wait for
// ever in a real one), and a scenario that expects a box cannot be carried.
//
// Default: one line per installation, "ok"/"FAIL", then "install: N passed,
// N failed".  --demo: only the installations that find something, told as
// sentences for a reader.  NAME...: only these scenarios (each must be one an
// installation can carry).
//
// The installer client is always the 64-bit msiexec.exe; the custom action
// runs in the installer's custom-action server of the DLL's width.  An
// installation that does not finish in time, or ends without having run its
// action, fails and says which.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "apps_stage.h"
#include "host_util.h"
#include "msiexec_run.h"
#include "page_catch.h"
#include "prereq_stage.h"
#include "scenario_stage.h"

namespace {

const char kPackageCode[] = "{0E5A7C00-0000-4000-8000-00000000F001}";

// The installations' user-interface level: /qn (2, none) or /qb (3, basic).
bool g_basic_ui = false;
const char* UiLevel() { return g_basic_ui ? "3" : "2"; }

// Properties the installation has without being told: the package's own
// (actions.wxs.in holds them) and the user-interface level of the run.
// A scenario asking for the same value needs nothing on the command line.
bool PackageHolds(const scn::Property& p) {
    return (p.name == "ProductVersion" && p.value == "1.0.0") || (p.name == "UILevel" && p.value == UiLevel());
}

// Properties the installer sets itself: a scenario that sets them cannot be
// carried by an installation.
bool InstallerOwns(const std::string& name) {
    static const char* const own[] = {"SourceDir",       "ProductCode", "ProductVersion", "ProductName", "Manufacturer",
                                      "ROVENDAL_ACTION", "TARGETDIR",   "SOURCEDIR",      "UILevel"};
    for (const char* o : own)
        if (name == o) return true;
    return false;
}

bool Installable(const scn::Scenario& s, const wstage::PrereqMachine& prereq, const wstage::AppsMachine& apps) {
    for (const scn::Property& p : s.machine.properties)
        if ((InstallerOwns(p.name) && !PackageHolds(p)) || p.value.find('"') != std::string::npos ||
            p.value.size() > 1000)
            return false;
    // An unattended installation (/qn, /qb) shows no box: nobody would answer it.
    if (!s.expect.message_boxes.empty()) return false;
    // (A display density other than this process's is fine: the installer's
    // custom-action process starts after the staging.)
    return wstage::CannotStage(s).empty() && prereq.CannotStage(s).empty() && apps.CannotStage(s).empty();
}

std::vector<const scn::Scenario*> Picks(const std::vector<scn::Scenario>& all, const wstage::PrereqMachine& prereq,
                                        const wstage::AppsMachine& apps) {
    std::vector<const scn::Scenario*> picks;
    for (const scn::EntryInfo& e : scn::Entries()) {
        if (!rov::IsCustomAction(e)) continue;
        const scn::Scenario* finding = nullptr;
        const scn::Scenario* none = nullptr;
        for (const scn::Scenario& s : all) {
            if (s.call.entry != e.export_name || !Installable(s, prereq, apps)) continue;
            const scn::Scenario*& slot = wstage::Finds(s) ? finding : none;
            if (!slot) slot = &s;
        }
        if (finding) picks.push_back(finding);
        if (none) picks.push_back(none);
    }
    return picks;
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
    return out;
}

std::string CommandLineProperties(const scn::Scenario& s) {
    std::string out;
    for (const scn::Property& p : s.machine.properties)
        if (!PackageHolds(p)) out += " " + p.name + "=\"" + p.value + "\"";
    return out;
}

}  // namespace

using wstage::kInstallMs;
using wstage::LogProperties;
using wstage::Run;

int main(int argc, char** argv) {
    host::HostStart(host::Watch::thread);
    // The actions run in the installer's processes: their message boxes are answered too.
    host::g_answer_any_process = true;
    if (argc < 3) {
        std::printf("usage: install_check PACKAGE.msi LOGDIR [--demo] [--basic-ui] [NAME...]\n");
        return 2;
    }
    char package[MAX_PATH], logdir[MAX_PATH];
    host::DosPath(argv[1], package, sizeof package);
    host::DosPath(argv[2], logdir, sizeof logdir);
    bool demo = false;
    std::vector<std::string> only;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--demo") == 0)
            demo = true;
        else if (std::strcmp(argv[i], "--basic-ui") == 0)
            g_basic_ui = true;
        else
            only.push_back(argv[i]);
    }
    CreateDirectoryA(logdir, nullptr);
    // One installation (with its removal) is one call for the watcher.
    host::g_limit_ms = 2 * (kInstallMs + 30000);
    const std::string msiexec = wstage::Msiexec();
    const char* const ui = g_basic_ui ? " /qb" : " /qn";

    const std::vector<scn::Scenario> all = scn::AllScenarios();

    int passed = 0, failed = 0;
    wstage::Machine machine;
    wstage::PrereqMachine prereq;
    wstage::PageCatcher pages;
    if (!pages.Ready()) {
        std::printf("FAIL page catcher: %s\n", pages.Error().c_str());
        ++failed;
    }
    wstage::AppsMachine apps;  // its windows live in this process; the installer's action reaches them
    std::vector<const scn::Scenario*> picks = Picks(all, prereq, apps);
    if (!only.empty()) {
        picks.clear();
        for (const std::string& name : only) {
            const scn::Scenario* named = nullptr;
            for (const scn::Scenario& s : all)
                if (s.name == name) named = &s;
            if (named && Installable(*named, prereq, apps)) {
                picks.push_back(named);
            } else {
                std::printf("FAIL %s: %s\n", name.c_str(),
                            named ? "an installation cannot carry it" : "no such scenario");
                ++failed;
            }
        }
    }
    for (const scn::Scenario* s : picks) {
        if (demo && !wstage::Finds(*s)) continue;
        machine.Reset();
        prereq.Reset();
        std::string wrong;
        if (!wstage::Stage(machine, s->machine, &wrong))
            wrong = "cannot stage: " + wrong;
        else if (!prereq.Stage(*s))
            wrong = "cannot stage: " + prereq.Error();
        else if (!apps.Stage(*s))
            wrong = "cannot stage: " + apps.Error();

        const std::string log = std::string(logdir) + "\\" + s->name + ".log";
        std::map<std::string, std::string> got;
        std::vector<std::string> opened;
        const std::vector<std::string> to_open = wstage::PageAddresses(s->expect.shell_calls);
        FILETIME before = {}, after = {};
        std::string after_checks;
        if (wrong.empty()) {
            DeleteFileA(log.c_str());
            pages.Clear();
            GetSystemTimeAsFileTime(&before);
            host::HostEnter(s->name.c_str());
            const DWORD start = GetTickCount();
            DWORD rc = 0;
            const bool finished =
                wstage::RunProgram(msiexec + " /i \"" + std::string(package) + "\"" + ui + " /l*v \"" + log +
                                       "\" ROVENDAL_ACTION=" + s->call.entry + CommandLineProperties(*s),
                                   kInstallMs, &rc);
            got = LogProperties(log);
            const bool ran = finished && rc == 0 && got["ROVENDAL_ACTION"] == s->call.entry;
            const std::string outcome = !finished ? "msiexec did not finish"
                                        : rc != 0 ? "msiexec ended with " + std::to_string(rc)
                                                  : "the log shows no installation of " + s->call.entry;
            if (!ran) wstage::EndInstallers();
            GetSystemTimeAsFileTime(&after);
            after_checks = wstage::CheckAfter(*s, before, after);
            opened = pages.WaitFor(*s);
            DWORD unused;
            wstage::RunProgram(msiexec + " /x " + kPackageCode + " /qn", kInstallMs, &unused);
            // The action's own pauses and look-ups are not seen from here; its windows are.
            scn::Expect windows_only;
            windows_only.windows = s->expect.windows;
            std::string windows_wrong = apps.Check(windows_only);
            apps.Reset();
            if (!ran)
                wrong = outcome + " after " + std::to_string((GetTickCount() - start) / 1000) + " s";
            else if (!windows_wrong.empty())
                wrong = "windows:" + windows_wrong;
            else if (host::g_box_count != 0)
                wrong = "showed a message box \"" + std::string(host::g_boxes[0].caption) +
                        "\" in an installation at " + (g_basic_ui ? "basic UI" : "no UI") +
                        ", where it would wait for ever";
            else if (got["UILevel"] != UiLevel())
                wrong = "the installation ran at UILevel \"" + got["UILevel"] + "\"";
        }
        for (const scn::Property& p : s->expect.properties) {
            std::string have = got.count(p.name) ? got[p.name] : "";
            if (wrong.empty() && have != p.value)
                wrong = p.name + " is \"" + have + "\", expected " +
                        (p.value.empty() ? std::string("unset") : "\"" + p.value + "\"");
        }
        if (wrong.empty() && opened != to_open)
            wrong = "opened " + std::to_string(opened.size()) + " pages (" + Joined(opened) + "), expected " +
                    std::to_string(to_open.size()) + " (" + Joined(to_open) + ")";
        if (wrong.empty() && !after_checks.empty()) wrong = "left behind:" + after_checks;
        (wrong.empty() ? passed : failed)++;

        std::string found;
        for (const std::string& address : opened) found += (found.empty() ? "opened " : ", opened ") + address;
        for (const scn::Property& p : s->expect.properties)
            if (got.count(p.name) && !got[p.name].empty())
                found += (found.empty() ? "" : ", ") + p.name + " = " + got[p.name];
        // What it did to the registry, as checked above.
        if (wrong.empty()) {
            for (const scn::ValueAfter& v : s->expect.values) {
                if (!v.type) continue;
                bool kept = false;
                for (const scn::RegValue& staged : s->machine.values)
                    kept = kept || (_stricmp(staged.key.c_str(), v.key.c_str()) == 0 && staged.name == v.name &&
                                    staged.bytes == v.bytes);
                found += (found.empty() ? "" : ", ") + v.key + (v.name.empty() ? "" : "\\" + v.name) +
                         (kept ? " kept" : " written");
            }
            for (const scn::KeyAfter& k : s->expect.keys)
                if (!k.exists && wstage::Finds(*s)) found += (found.empty() ? "" : ", ") + k.path + " absent";
        }
        std::string props;
        for (const scn::Property& p : s->machine.properties)
            props += (props.empty() ? "" : " ") + p.name + "=" + p.value;
        std::string machine_words = wstage::Describe(s->machine);
        if (demo) {
            std::printf("%s after %s%s%s and %s%s\n", found.empty() ? "nothing written" : found.c_str(),
                        s->call.entry.c_str(), props.empty() ? "" : " with ", props.c_str(), machine_words.c_str(),
                        wrong.empty() ? "" : ("  -- NOT AS EXPECTED: " + wrong).c_str());
        } else if (wrong.empty()) {
            std::printf("ok install %s as in %s: %s\n", s->call.entry.c_str(), s->name.c_str(),
                        found.empty() ? "nothing written" : found.c_str());
        } else {
            std::printf("FAIL install %s as in %s: %s (log %s)\n", s->call.entry.c_str(), s->name.c_str(),
                        wrong.c_str(), log.c_str());
        }
    }
    apps.Reset();
    prereq.Reset();
    machine.Reset();
    if (!demo) std::printf("install: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
