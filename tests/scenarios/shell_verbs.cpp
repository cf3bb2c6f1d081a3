// The player's verbs on presentation files: which document class gets them,
// the command lines written, what is refused, and their removal.
#include "scenarios/scenario.h"

namespace scn {

namespace {

const char kInstall[] = "_PowerPointShellExtInstall@4";
const char kUninstall[] = "_PowerPointShellExtUninstall@4";

const char kFolder[] = "C:\\Program Files\\Quenrow\\Marquel\\";
const char kVersion[] = "1.0.0";  // the test packages' own ProductVersion

std::string Shell(int version) { return "PowerPoint.Show." + std::to_string(version) + "\\shell"; }

std::string OpenCommand(const std::string& folder, const std::string& version) {
    return "\"" + folder + "Bin\\Launcher.exe\" /lh<exe=Marquel.exe> /lh<ver=" + version +
           "> /lh<cls=" + cat::kWindowClassName[cat::WC_MARQUEL] + "> \"/lh<path=" + folder + "Bin\\>\" \"%1\"";
}

// The four entries of both verbs below one shell key, as the install leaves them.
std::vector<ValueAfter> Verbs(const std::string& shell, const std::string& folder, const std::string& version) {
    std::string open = OpenCommand(folder, version);
    return {TextAfter(HKCR, shell + "\\Open with Marquel", "", "Open &with Marquel"),
            TextAfter(HKCR, shell + "\\Open with Marquel\\command", "", open),
            TextAfter(HKCR, shell + "\\Run in Marquel", "", "Run &in Marquel"),
            TextAfter(HKCR, shell + "\\Run in Marquel\\command", "", open + " /autopresent")};
}

// The same four, staged before an uninstall.
std::vector<RegValue> StagedVerbs(const std::string& shell, bool with_run = true) {
    std::string open = OpenCommand(kFolder, kVersion);
    std::vector<RegValue> v = {Text(HKCR, shell + "\\Open with Marquel", "", "Open &with Marquel"),
                               Text(HKCR, shell + "\\Open with Marquel\\command", "", open)};
    if (with_run) {
        v.push_back(Text(HKCR, shell + "\\Run in Marquel", "", "Run &in Marquel"));
        v.push_back(Text(HKCR, shell + "\\Run in Marquel\\command", "", open + " /autopresent"));
    }
    return v;
}

KeyAfter Gone(const std::string& path) { return KeyAfter{HKCR, path, false}; }
KeyAfter There(const std::string& path) { return KeyAfter{HKCR, path, true}; }
std::vector<KeyAfter> NoVerbs(const std::string& shell) {
    return {Gone(shell + "\\Open with Marquel"), Gone(shell + "\\Run in Marquel")};
}

Machine Installing(std::vector<RegKey> keys, std::string folder = kFolder, std::string version = kVersion) {
    Machine m;
    m.keys = std::move(keys);
    m.properties = {{"INSTALLDIR", std::move(folder)}, {"ProductVersion", std::move(version)}};
    return m;
}

// Both entries are custom actions.
Scenario Leaves(std::string name, Machine machine, const char* entry, std::vector<ValueAfter> values,
                std::vector<KeyAfter> keys) {
    return scn::Leaves(std::move(name), std::move(machine), Call{entry, {}}, std::nullopt, std::move(values),
                       std::move(keys));
}

// "C:\" and a folder name, length characters in all with the final backslash.
std::string FolderOfLength(size_t length) { return "C:\\" + std::string(length - 4, 'm') + "\\"; }

}  // namespace

std::vector<Scenario> ShellVerbScenarios() {
    std::vector<Scenario> s;
    const std::string shell12 = Shell(12), shell8 = Shell(8);

    // The whole command line, written out once.
    s.push_back(Leaves("shell_verbs_command_line", Installing({{HKCR, shell12}}), kInstall,
                       {TextAfter(HKCR, shell12 + "\\Open with Marquel\\command", "",
                                  std::string("\"C:\\Program Files\\Quenrow\\Marquel\\Bin\\Launcher.exe\" "
                                              "/lh<exe=Marquel.exe> /lh<ver=1.0.0> /lh<cls=") +
                                      cat::kWindowClassName[cat::WC_MARQUEL] +
                                      "> \"/lh<path=C:\\Program Files\\Quenrow\\Marquel\\Bin\\>\" \"%1\"")},
                       {}));

    // Only the newest class gets the verbs.
    std::vector<KeyAfter> untouched8 = NoVerbs(shell8);
    s.push_back(Leaves("shell_verbs_newest_of_12_and_8", Installing({{HKCR, shell12}, {HKCR, shell8}}), kInstall,
                       Verbs(shell12, kFolder, kVersion), untouched8));
    // A class whose shell key refuses full access does not count.
    s.push_back(Leaves("shell_verbs_12_refuses_full_access", Installing({{HKCR, shell12, true}, {HKCR, shell8}}),
                       kInstall, Verbs(shell8, kFolder, kVersion), NoVerbs(shell12)));
    // A class without a shell key does not count, and none is made for it.
    s.push_back(Leaves("shell_verbs_8_without_shell_key", Installing({{HKCR, "PowerPoint.Show.8"}}), kInstall, {},
                       {Gone(shell8)}));
    s.push_back(Leaves("shell_verbs_uninstall_8_without_shell_key", Installing({{HKCR, "PowerPoint.Show.8"}}),
                       kUninstall, {}, {Gone(shell8), There("PowerPoint.Show.8")}));

    // The folder gets one backslash before "Bin\", whether it ends in one or not.
    s.push_back(Leaves("shell_verbs_folder_without_backslash",
                       Installing({{HKCR, shell12}}, "C:\\Program Files\\Quenrow\\Marquel"), kInstall,
                       Verbs(shell12, kFolder, kVersion), {}));
    // Blanks, &, % and letters of the code page are an ordinary folder.
    const std::string odd = "C:\\Program Files\\R&D 100% Pr\xE9sentation\\";
    s.push_back(Leaves("shell_verbs_folder_with_ampersand_percent_accent", Installing({{HKCR, shell12}}, odd), kInstall,
                       Verbs(shell12, odd, kVersion), {}));

    // ProductVersion is read into 32 characters: 31 fit, 32 do not.
    const std::string v31(31, '7'), v32(32, '7');
    s.push_back(Leaves("shell_verbs_version_of_31", Installing({{HKCR, shell12}}, kFolder, v31), kInstall,
                       Verbs(shell12, kFolder, v31), {}));

    // Nothing at all is written, the shell key staying as it was.
    struct Refused {
        const char* name;
        std::string folder;
        std::string version;
    };
    const Refused refused[] = {
        {"version_of_32", kFolder, v32},
        {"no_installdir", "", kVersion},
        // A folder that is not absolute would be taken from Explorer's current folder.
        {"relative_folder", "Quenrow\\Marquel\\", kVersion},
        {"drive_relative_folder", "C:Quenrow\\Marquel\\", kVersion},
        {"quote_in_folder", "C:\\Quenrow\" \"C:\\Windows\\evil.exe\\", kVersion},
        {"quote_in_version", kFolder, "1.0\" /evil \""},
        {"control_character_in_folder", "C:\\Quenrow\tMarquel\\", kVersion},
        // 68 characters with the backslash make an open command of 260.
        {"open_command_too_long", FolderOfLength(68), kVersion},
        // 259 characters and the added backslash pass the path limit.
        {"folder_at_the_path_limit", std::string(FolderOfLength(260), 0, 259), kVersion},
    };
    for (const Refused& c : refused) {
        s.push_back(Leaves(
            std::string("shell_verbs_refused_") + c.name, Installing({{HKCR, shell12}}, c.folder, c.version), kInstall,
            {}, {There(shell12), Gone(shell12 + "\\Open with Marquel"), Gone(shell12 + "\\Run in Marquel")}));
    }
    // A 64-character folder makes an open command of 252: it fits, the run command
    // does not. A 61-character one makes a run command of exactly 259.
    {
        const std::string folder = FolderOfLength(64);
        std::vector<ValueAfter> open = Verbs(shell12, folder, kVersion);
        open.resize(2);
        s.push_back(Leaves("shell_verbs_only_open_fits", Installing({{HKCR, shell12}}, folder), kInstall, open,
                           {Gone(shell12 + "\\Run in Marquel")}));
        const std::string longest = FolderOfLength(61);
        s.push_back(Leaves("shell_verbs_longest_run_command", Installing({{HKCR, shell12}}, longest), kInstall,
                           Verbs(shell12, longest, kVersion), {}));
    }

    // A verb key that refuses full access loses only its command; the other verb is written.
    {
        Machine m = Installing({{HKCR, shell12}, {HKCR, shell12 + "\\Open with Marquel", true}});
        std::vector<ValueAfter> run = Verbs(shell12, kFolder, kVersion);
        run.erase(run.begin(), run.begin() + 2);
        s.push_back(Leaves("shell_verbs_open_verb_refuses", m, kInstall, run,
                           {Gone(shell12 + "\\Open with Marquel\\command")}));
    }

    // Uninstall: from the newest class down until one class lost both verbs.
    {
        Machine m;
        m.values = StagedVerbs(shell12);
        for (const RegValue& v : StagedVerbs(shell8)) m.values.push_back(v);
        std::vector<ValueAfter> kept8 = Verbs(shell8, kFolder, kVersion);
        std::vector<KeyAfter> gone12 = NoVerbs(shell12);
        gone12.push_back(There(shell12));
        s.push_back(Leaves("shell_verbs_uninstall_stops_at_12", m, kUninstall, kept8, gone12));
    }
    {
        // Version 12 holds only the open verb: it goes, and the walk goes on to 8.
        Machine m;
        m.values = StagedVerbs(shell12, false);
        for (const RegValue& v : StagedVerbs(shell8)) m.values.push_back(v);
        std::vector<KeyAfter> gone = NoVerbs(shell12);
        for (const KeyAfter& k : NoVerbs(shell8)) gone.push_back(k);
        s.push_back(Leaves("shell_verbs_uninstall_12_open_only", m, kUninstall, {}, gone));
    }
    {
        // A shell key refusing full access is passed over.
        Machine m;
        m.values = StagedVerbs(shell12);
        for (const RegValue& v : StagedVerbs(shell8)) m.values.push_back(v);
        m.keys = {{HKCR, shell12, true}};
        s.push_back(Leaves("shell_verbs_uninstall_12_refuses_full_access", m, kUninstall,
                           Verbs(shell12, kFolder, kVersion), NoVerbs(shell8)));
    }
    {
        Machine m;
        m.keys = {{HKCR, shell12}, {HKCR, Shell(3) + "\\Other"}};
        s.push_back(Leaves("shell_verbs_uninstall_without_verbs", m, kUninstall, {},
                           {There(shell12), There(Shell(3) + "\\Other")}));
    }
    return s;
}

}  // namespace scn
