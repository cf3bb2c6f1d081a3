// Fresh installations of packages written from the README's scheduling
// section, each installed (msiexec /i) and removed (/x) by the Windows
// Installer on a machine staged with what other products own:
//
// - machine_changes.msi: every machine change, deferred as the system, on what
//   the package itself installs (project folders, Elements folders, profile
//   files) and on the keys staged beforehand; the shell verbs gone after /x.
// - data_differs.msi: each deferred action's data names another folder,
//   version and application than the package's properties; the change must
//   land where the data says (Windows hands a deferred action nothing else).
// - rollback.msi: an installation failing after the shell verbs were written
//   leaves no verbs, whether or not there were some before.
// - scheduled_changes.msi: machine_changes.msi as the scheduled includes make
//   it (each machine change named once, its rows brought by its include): the
//   same changes on the same staging.
// - per_machine.msi, the README's worked example: its detection drives a
//   feature condition, its page opens at Reduced UI only, and its removal
//   opens no page and changes nothing beyond its uninstall action.
// - upgrade_*.msi: a major upgrade from version 1 to version 2 keeps the verbs
//   version 2 wrote, whether version 1 goes before version 2's script
//   (RemoveExistingProducts early) or after it, as Windows removes it late:
//   with UPGRADINGPRODUCTCODE set, which Wine's own late removal leaves out,
//   so the test runs that removal itself.  A version 1 whose verbs' removal
//   lacks the condition is seen to take version 2's verbs with it.
//
//   package_install.exe LOGDIR CHANGES.msi DIFFERS.msi ROLLBACK.msi SCHEDULED.msi EXAMPLE.msi
//                       V1.msi V1_UNGUARDED.msi V2_EARLY.msi V2_LATE.msi [NAME...]
//
// One line per installation, "ok"/"FAIL", then "packages: N passed, N failed".
// Each package's tables were read back before (package_tables.py).
#include <windows.h>
#include <msi.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host_util.h"
#include "msiexec_run.h"
#include "page_catch.h"
#include "scenario_stage.h"

namespace {

enum Package {
    kChanges,
    kDiffers,
    kRollback,
    kScheduled,
    kExample,
    kUpgradeV1,
    kUpgradeV1Unguarded,
    kUpgradeV2Early,
    kUpgradeV2Late,
    kPackageCount
};

const uint32_t kDir = FILE_ATTRIBUTE_DIRECTORY;
const uint32_t kHidden = FILE_ATTRIBUTE_HIDDEN;
const uint32_t kGone = INVALID_FILE_ATTRIBUTES;

const std::string kStage = scn::kStageRoot;
const std::string kShell = "PowerPoint.Show.12\\shell";
const std::string kApps = "SOFTWARE\\Wise Solutions\\WiseUpdate\\Apps\\";
const char kExampleFolder[] = "Marquel Example\\";
const std::string kDotNet11 = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322";

std::string App(cat::Application a) { return kApps + cat::kApplications[a].update_name; }

// The command line both verbs start the player with names this folder and version.
struct VerbsAfter {
    std::string folder;
    std::string version;
};

struct Install {
    std::string name;
    Package package;
    const char* ui;          // " /qn" or " /qr", for both the installation and the removal
    std::string properties;  // on the installation's command line
    scn::Machine machine;    // staged beforehand
    scn::Expect installed;   // keys, values and files after /i; properties as the log shows them
    std::vector<VerbsAfter> verbs;
    std::vector<std::string> pages;  // opened by the installation (none by the removal)
    DWORD exit_code = 0;             // ERROR_INSTALL_FAILURE: the installation must fail and roll back
    scn::Expect removed;             // after /x
};

scn::KeyAfter Key(plat::RegRoot root, const std::string& path, bool exists) { return {root, path, exists}; }

std::vector<scn::KeyAfter> NoVerbs() {
    return {Key(scn::HKCR, kShell + "\\Open with Marquel", false), Key(scn::HKCR, kShell + "\\Run in Marquel", false),
            Key(scn::HKCR, kShell, true)};
}

// A verb an earlier version left, with its command line.
std::vector<scn::RegValue> EarlierVerbs() {
    const std::string open = "\"C:\\Old Marquel\\Bin\\Launcher.exe\" \"%1\"";
    return {scn::Text(scn::HKCR, kShell + "\\Open with Marquel", "", "Open &with Marquel"),
            scn::Text(scn::HKCR, kShell + "\\Open with Marquel\\command", "", open),
            scn::Text(scn::HKCR, kShell + "\\Run in Marquel", "", "Run &in Marquel"),
            scn::Text(scn::HKCR, kShell + "\\Run in Marquel\\command", "", open + " /autopresent")};
}

std::vector<Install> Installs() {
    std::vector<Install> all;
    {
        const std::string dir = kStage + "Changes\\";
        Install c{"machine_changes", kChanges, " /qn", "INSTALLDIR=\"" + dir + "\""};
        c.machine.values = {scn::Text(scn::HKLM, cat::kZolvikKey, "InstallDir", dir),
                            scn::Text(scn::HKLM, cat::kPresviaKey, "InstallDir", dir),
                            scn::Text(scn::HKLM, cat::kVantyxKeyKey, "InstallDir", dir),
                            scn::Text(scn::HKCR, "Holtrun.Project\\shell\\Open\\command", "", "holtrun.exe \"%1\"")};
        c.machine.keys = {{scn::HKCR, kShell}, {scn::HKLM, App(cat::CLA_MARQUEL)}, {scn::HKLM, App(cat::CLA_PRESVIA)}};
        c.machine.files = {{dir + "Bin\\inst\\PVBin.msi"}};
        const std::string sets = dir + "Content\\Virtual Sets\\";
        c.installed.files = {{dir + "Projects\\Alpha\\", kDir | kHidden},
                             {dir + "Projects\\Beta\\", kDir | kHidden},
                             {dir + "Content\\Pictures\\Pop Ups\\Pop Up Elements\\", kDir | kHidden},
                             {sets + cat::kVirtualSet[0] + "\\Elements\\", kDir | kHidden},
                             {sets + cat::kVirtualSet[cat::kVirtualSetCount - 1] + "\\Elements\\", kDir | kHidden},
                             {dir + "Bin\\inst\\PVBin.msi", kGone}};
        for (unsigned i = 0; i < cat::kProfileFileCount; ++i)
            c.installed.files.push_back(
                {dir + "Bin\\NewUserProfiles\\" + cat::kProfileFile[i], FILE_ATTRIBUTE_NORMAL, true});
        c.installed.values = {scn::ClockAfter(scn::HKLM, App(cat::CLA_MARQUEL), "LastCheck"),
                              scn::TextAfter(scn::HKLM, App(cat::CLA_PRESVIA), "SettingsURL",
                                             std::string(cat::kUpdateHost) + "/downloads/PV2/patches/1577/update.txt"),
                              scn::TextAfter(scn::HKLM, App(cat::CLA_PRESVIA), "Version", "2.02.1577.0")};
        c.installed.keys = {Key(scn::HKCR, "Holtrun.Project\\shell\\Open", false),
                            Key(scn::HKCR, "Holtrun.Project\\shell", true)};
        c.verbs = {{dir, "1.0.0"}};
        c.removed.keys = NoVerbs();
        c.removed.files = {{dir + "Projects\\Alpha\\project.txt", kGone}};
        all.push_back(c);

        // The cached package held open by another program: deferred, the entry
        // neither asks nor reports (Windows would refuse it the property).
        Install held{"machine_changes_cached_package_in_use", kChanges, " /qn", c.properties};
        scn::File in_use{dir + "Bin\\inst\\PVBin.msi"};
        in_use.in_use = true;
        held.machine.files = {in_use};
        held.installed.files = {{dir + "Bin\\inst\\PVBin.msi", FILE_ATTRIBUTE_ARCHIVE}};
        held.installed.properties = {{"QKPVBinExists", ""}};
        all.push_back(held);

        // The same package from the scheduled includes: the same changes.
        Install scheduled = c;
        scheduled.name = "scheduled_changes";
        scheduled.package = kScheduled;
        all.push_back(scheduled);
    }
    {
        const std::string dir = kStage + "Differs\\", other = kStage + "Other\\";
        Install d{
            "data_differs", kDiffers, " /qn",
            "INSTALLDIR=\"" + dir + "\" OTHERDIR=\"" + other + "\" OTHERVERSION=7.6.5.4 OTHERAPPLICATION=CLA_PRESVIA"};
        d.machine.keys = {{scn::HKCR, kShell}, {scn::HKLM, App(cat::CLA_MARQUEL)}, {scn::HKLM, App(cat::CLA_PRESVIA)}};
        d.machine.files = {
            {other + "Projects\\Gamma\\"}, {other + "Bin\\inst\\PVBin.msi"}, {dir + "Bin\\inst\\PVBin.msi"}};
        d.installed.files = {{other + "Projects\\Gamma\\", kDir | kHidden},
                             {dir + "Projects\\Alpha\\", kDir},
                             {other + "Bin\\inst\\PVBin.msi", kGone},
                             {dir + "Bin\\inst\\PVBin.msi", FILE_ATTRIBUTE_ARCHIVE}};
        d.installed.values = {scn::ClockAfter(scn::HKLM, App(cat::CLA_PRESVIA), "LastCheck"),
                              scn::AbsentAfter(scn::HKLM, App(cat::CLA_MARQUEL), "LastCheck")};
        d.verbs = {{other, "7.6.5.4"}};
        d.removed.keys = NoVerbs();
        all.push_back(d);
    }
    {
        const std::string dir = kStage + "Rollback\\";
        Install r{"rollback_after_shell_verbs", kRollback, " /qn", "INSTALLDIR=\"" + dir + "\""};
        r.machine.keys = {{scn::HKCR, kShell}};
        r.exit_code = ERROR_INSTALL_FAILURE;
        r.installed.keys = NoVerbs();
        r.installed.files = {{dir + "Bin\\player.txt", kGone}};
        all.push_back(r);

        // An upgrade that fails takes the earlier version's verbs with it: the
        // rollback is the uninstall entry, which removes whatever verbs are there.
        Install upgrade = r;
        upgrade.name = "rollback_after_shell_verbs_of_an_earlier_version";
        upgrade.machine.values = EarlierVerbs();
        all.push_back(upgrade);
    }
    {
        // The example installs in its own folder of the 32-bit program files.
        // Its components are 32-bit, as the library is: on 64-bit Windows they
        // go to the 32-bit program files in both widths.
        const std::string dir = std::string("C:\\Program Files (x86)\\") + kExampleFolder;
        Install quiet{"example_without_ui", kExample, " /qn", ""};
        quiet.machine.keys = {{scn::HKCR, kShell}};
        quiet.installed.files = {{dir + "Bin\\player.txt", FILE_ATTRIBUTE_ARCHIVE}, {dir + "Tools\\tools.txt", kGone}};
        quiet.installed.properties = {{"QKDotNet", ""}};
        quiet.verbs = {{dir, "1.0.0"}};
        quiet.removed.keys = NoVerbs();
        quiet.removed.files = {{dir + "Bin\\player.txt", kGone}};
        all.push_back(quiet);

        Install shown = quiet;
        shown.name = "example_at_reduced_ui_with_dotnet";
        shown.ui = " /qr";
        shown.machine.values = {scn::Number(scn::HKLM, kDotNet11, "Install", 1)};
        shown.installed.files[1] = {dir + "Tools\\tools.txt", FILE_ATTRIBUTE_ARCHIVE};
        shown.installed.properties = {{"QKDotNet", "Installed"}};
        shown.pages = {std::string(cat::kMakerSite)};
        shown.removed.files.push_back({dir + "Tools\\tools.txt", kGone});
        all.push_back(shown);
    }
    return all;
}

// The verbs' command lines, as read back; what is wrong, or "".
std::string CheckVerbs(const std::vector<VerbsAfter>& verbs) {
    std::string wrong;
    for (const VerbsAfter& v : verbs) {
        for (const char* verb : {"Open with Marquel", "Run in Marquel"}) {
            const std::string path = "Software\\Classes\\" + kShell + "\\" + verb + "\\command";
            char text[1024] = "";
            DWORD size = sizeof text - 1;
            HKEY key;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | wstage::kLibraryView, &key) !=
                ERROR_SUCCESS) {
                wrong += std::string(" no verb \"") + verb + "\";";
                continue;
            }
            RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size);
            RegCloseKey(key);
            const std::string command = text;
            if (command.find("\"" + v.folder + "Bin\\Launcher.exe\"") != 0 ||
                command.find("/lh<ver=" + v.version + ">") == std::string::npos)
                wrong += std::string(" verb \"") + verb + "\" starts \"" + command + "\", expected the player in " +
                         v.folder + " at version " + v.version + ";";
        }
    }
    return wrong;
}

std::string Properties(const scn::Expect& e, std::map<std::string, std::string>& got) {
    std::string wrong;
    for (const scn::Property& p : e.properties)
        if (got[p.name] != p.value)
            wrong += " " + p.name + " is \"" + got[p.name] + "\", expected " +
                     (p.value.empty() ? std::string("unset") : "\"" + p.value + "\"") + ";";
    return wrong;
}

std::string Pages(const std::vector<std::string>& opened, const std::vector<std::string>& expected, const char* when) {
    if (opened == expected) return "";
    std::string list;
    for (const std::string& a : opened) list += " " + a;
    return std::string(" ") + when + " opened " + std::to_string(opened.size()) + " page(s)" + list + ", expected " +
           std::to_string(expected.size()) + ";";
}

// What one installation and its removal did wrong, or "".
std::string Try(const Install& c, const std::string& package, const std::string& logdir, wstage::PageCatcher& pages) {
    const std::string msiexec = wstage::Msiexec();
    const std::string log = logdir + "\\" + c.name + ".log", removal_log = logdir + "\\" + c.name + "_x.log";
    DeleteFileA(log.c_str());
    DeleteFileA(removal_log.c_str());
    const bool watch_pages = c.package == kExample;
    pages.Clear();
    FILETIME before, after;
    GetSystemTimeAsFileTime(&before);
    DWORD rc = 0;
    const bool finished =
        wstage::Run(msiexec + " /i \"" + package + "\"" + c.ui + " /l*v \"" + log + "\" " + c.properties, &rc);
    GetSystemTimeAsFileTime(&after);
    std::map<std::string, std::string> got = wstage::LogProperties(log);
    if (!finished || rc != c.exit_code) {
        wstage::EndInstallers();
        DWORD unused;
        wstage::Run(msiexec + " /x \"" + package + "\" /qn " + c.properties, &unused);
        return !finished ? " msiexec /i did not finish;"
                         : " msiexec /i ended with " + std::to_string(rc) + ", expected " +
                               std::to_string(c.exit_code) + " (log " + log + ");";
    }
    scn::Scenario s{c.name, c.machine, {}, c.installed, ""};
    std::string wrong = wstage::CheckAfter(s, before, after) + Properties(c.installed, got) + CheckVerbs(c.verbs);
    if (watch_pages)
        wrong += Pages(pages.Wait(c.pages.empty() ? 1 : c.pages.size(), c.pages.empty() ? 3000 : 30000), c.pages,
                       "the installation");
    const std::string product = got["ProductCode"];
    if (c.exit_code == 0) {
        pages.Clear();
        GetSystemTimeAsFileTime(&before);
        // Wine's installer resolves the folders again at removal from the
        // properties it is given, so the installation's go again.
        const bool removed = wstage::Run(
            msiexec + " /x \"" + package + "\"" + c.ui + " /l*v \"" + removal_log + "\" " + c.properties, &rc);
        GetSystemTimeAsFileTime(&after);
        if (!removed || rc != 0) {
            wstage::EndInstallers();
            return wrong + " msiexec /x ended with " + std::to_string(rc) + " (log " + removal_log + ");";
        }
        s.expect = c.removed;
        wrong += wstage::CheckAfter(s, before, after);
        if (watch_pages) wrong += Pages(pages.Wait(1, 3000), {}, "the removal");
    }
    if (product.empty() || MsiQueryProductStateA(product.c_str()) != INSTALLSTATE_UNKNOWN)
        wrong += " the product " + (product.empty() ? std::string("(no code in the log)") : product) +
                 " is still registered;";
    return wrong;
}

// A major upgrade: version 1 installed, then version 2 over it; where the
// second removes the first, or the removal run afterwards as Windows runs a
// late one.  Both versions install into the same folder.
struct Upgrade {
    std::string name;
    Package first;
    Package second;
    bool late_removal;  // the second has no RemoveExistingProducts: run it by hand
    bool verbs_kept;    // version 2's verbs after the upgrade (else none)
};

std::vector<Upgrade> Upgrades() {
    return {
        {"upgrade_removing_the_old_version_first", kUpgradeV1, kUpgradeV2Early, false, true},
        {"upgrade_removing_the_old_version_late", kUpgradeV1, kUpgradeV2Late, true, true},
        {"upgrade_late_without_the_condition_loses_the_verbs", kUpgradeV1Unguarded, kUpgradeV2Late, true, false},
    };
}

// One installation or removal, logged; what went wrong, or "".
std::string RunLogged(const std::string& command, const std::string& log) {
    DeleteFileA(log.c_str());
    DWORD rc = 0;
    if (!wstage::Run(wstage::Msiexec() + " " + command + " /qn /l*v \"" + log + "\"", &rc)) {
        wstage::EndInstallers();
        return " msiexec " + command + " did not finish;";
    }
    return rc == 0 ? "" : " msiexec " + command + " ended with " + std::to_string(rc) + " (log " + log + ");";
}

std::string Registered(const std::string& product, const char* which) {
    if (product.empty()) return std::string(" no product code of ") + which + " in its log;";
    return MsiQueryProductStateA(product.c_str()) == INSTALLSTATE_UNKNOWN
               ? ""
               : std::string(" ") + which + " " + product + " is still registered;";
}

std::string TryUpgrade(const Upgrade& u, const std::string* packages, const std::string& logdir) {
    const std::string log = logdir + "\\" + u.name;
    std::string wrong = RunLogged("/i \"" + packages[u.first] + "\"", log + "_v1.log");
    std::map<std::string, std::string> v1 = wstage::LogProperties(log + "_v1.log");
    if (wrong.empty()) wrong = CheckVerbs({{v1["INSTALLDIR"], "1.0.0"}});
    std::map<std::string, std::string> v2;
    if (wrong.empty()) {
        wrong = RunLogged("/i \"" + packages[u.second] + "\"", log + "_v2.log");
        v2 = wstage::LogProperties(log + "_v2.log");
    }
    if (wrong.empty() && u.late_removal)
        wrong = RunLogged("/x " + v1["ProductCode"] + " UPGRADINGPRODUCTCODE=" + v2["ProductCode"], log + "_v1_x.log");
    if (wrong.empty()) {
        wrong = Registered(v1["ProductCode"], "version 1");
        if (u.verbs_kept) {
            wrong += CheckVerbs({{v2["INSTALLDIR"], "2.0.0"}});
        } else {
            scn::Scenario s{u.name, {}, {}, {}, ""};
            s.expect.keys = NoVerbs();
            FILETIME now;
            GetSystemTimeAsFileTime(&now);
            wrong += wstage::CheckAfter(s, now, now);
        }
    }
    // Whatever happened, neither version stays.
    for (Package p : {u.second, u.first}) {
        DWORD unused;
        wstage::Run(wstage::Msiexec() + " /x \"" + packages[p] + "\" /qn", &unused);
    }
    if (wrong.empty()) wrong = Registered(v2["ProductCode"], "version 2");
    return wrong;
}

}  // namespace

int main(int argc, char** argv) {
    host::HostStart(host::Watch::thread);
    host::g_answer_any_process = true;
    if (argc < 2 + kPackageCount) {
        std::printf(
            "usage: package_install LOGDIR CHANGES.msi DIFFERS.msi ROLLBACK.msi SCHEDULED.msi EXAMPLE.msi "
            "V1.msi V1_UNGUARDED.msi V2_EARLY.msi V2_LATE.msi [NAME...]\n");
        return 2;
    }
    char logdir[MAX_PATH];
    host::DosPath(argv[1], logdir, sizeof logdir);
    CreateDirectoryA(logdir, nullptr);
    std::string packages[kPackageCount];
    for (int i = 0; i < kPackageCount; ++i) {
        char path[MAX_PATH];
        host::DosPath(argv[2 + i], path, sizeof path);
        packages[i] = path;
    }
    std::vector<std::string> only(argv + 2 + kPackageCount, argv + argc);
    host::g_limit_ms = 2 * (wstage::kInstallMs + 30000);

    int passed = 0, failed = 0;
    wstage::PageCatcher pages;
    if (!pages.Ready()) {
        std::printf("FAIL page catcher: %s\n", pages.Error().c_str());
        ++failed;
    }
    wstage::Machine machine;
    for (const Install& c : Installs()) {
        bool named = only.empty();
        for (const std::string& n : only) named = named || n == c.name;
        if (!named) continue;
        machine.Reset();
        host::HostEnter(c.name.c_str());
        std::string wrong;
        if (!wstage::Stage(machine, c.machine, &wrong))
            wrong = " cannot stage: " + wrong;
        else
            wrong = Try(c, packages[c.package], logdir, pages);
        if (host::g_box_count != 0) wrong += " showed a message box \"" + std::string(host::g_boxes[0].caption) + "\";";
        (wrong.empty() ? passed : failed)++;
        std::printf("%s %s\n", wrong.empty() ? "ok" : "FAIL", (c.name + (wrong.empty() ? "" : ":" + wrong)).c_str());
    }
    for (const Upgrade& u : Upgrades()) {
        bool named = only.empty();
        for (const std::string& n : only) named = named || n == u.name;
        if (!named) continue;
        machine.Reset();
        host::HostEnter(u.name.c_str());
        std::string wrong;
        scn::Machine shell;
        shell.keys = {{scn::HKCR, kShell}};
        if (!wstage::Stage(machine, shell, &wrong))
            wrong = " cannot stage: " + wrong;
        else
            wrong = TryUpgrade(u, packages, logdir);
        if (host::g_box_count != 0) wrong += " showed a message box \"" + std::string(host::g_boxes[0].caption) + "\";";
        (wrong.empty() ? passed : failed)++;
        std::printf("%s %s\n", wrong.empty() ? "ok" : "FAIL", (u.name + (wrong.empty() ? "" : ":" + wrong)).c_str());
    }
    machine.Reset();
    std::printf("packages: %d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
