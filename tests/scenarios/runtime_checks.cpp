// The .NET 1.1 runtime, the display density, the maker's site and the special
// folders.
#include "scenarios/scenario.h"

namespace scn {

namespace {

const char kDotNetKey[] = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322";
const char kLocalAppData[] = "C:\\Rovendal Users\\Local App Data";
const char kDocuments[] = "C:\\Rovendal Users\\Documents";
const char* const kProgramFiles = ProgramFilesFolder();

Scenario Folder(std::string name, Machine machine, const char* entry, std::vector<std::optional<std::string>> args,
                std::optional<std::string> text, std::string wine_skip = "") {
    Expect expect{std::nullopt, {}, text, !text.has_value()};
    return Scenario{std::move(name), std::move(machine), Call{entry, std::move(args)}, expect, std::move(wine_skip)};
}

}  // namespace

std::vector<Scenario> RuntimeCheckScenarios() {
    std::vector<Scenario> s;

    // .NET 1.1: "Install" must read as the number 1. A stale "Installed" is removed.
    struct DotNet {
        const char* name;
        std::vector<RegValue> values;
        std::vector<RegKey> keys;
        bool installed;
    };
    const DotNet dotnet[] = {
        {"number_1", {Number(HKLM, kDotNetKey, "Install", 1)}, {}, true},
        {"number_0", {Number(HKLM, kDotNetKey, "Install", 0)}, {}, false},
        {"number_2", {Number(HKLM, kDotNetKey, "Install", 2)}, {}, false},
        {"text_1", {Text(HKLM, kDotNetKey, "Install", "1")}, {}, false},
        {"eight_bytes",
         {RegValue{HKLM, kDotNetKey, "Install", plat::kRegBinary, std::string("\1\0\0\0\0\0\0\0", 8)}},
         {},
         false},
        {"key_without_value", {}, {{HKLM, kDotNetKey}}, false},
        {"no_key", {}, {}, false},
    };
    for (const DotNet& c : dotnet) {
        Machine m = Machine().property("QKDotNet", "Installed");
        m.keys = c.keys;
        m.values = c.values;
        s.push_back(CA(std::string("dotnet_") + c.name, m, "_IsDotNetInstalled@4",
                       {{"QKDotNet", c.installed ? "Installed" : ""}}));
        s.push_back(Plain(std::string("dotnet_exists_") + c.name, m, "_IsDotNetExists@0", c.installed ? 1 : 0));
    }

    // LARGEFONTS: exactly 120 across and down. A stale "1" is removed.
    struct Density {
        const char* name;
        Display display;
        const char* large_fonts;
        const char* wine_skip;
    };
    const Density densities[] = {
        {"96", {96, 96}, "", ""},
        {"120", {120, 120}, "1", ""},
        {"144", {144, 144}, "", ""},
        {"120_by_96", {120, 96}, "", "LogPixels sets one density for both directions"},
    };
    for (const Density& c : densities) {
        Machine m;
        m.display = c.display;
        m.properties = {{"LARGEFONTS", "1"}};
        s.push_back(
            CA(std::string("font_flag_") + c.name, m, "_SetFontFlag@4", {{"LARGEFONTS", c.large_fonts}}, c.wine_skip));
    }

    // QKINTERNET: always written by the check, "1" only when the maker's site answers.
    const char kOnlySimulated[] = "only the simulated Internet library raises on request";
    struct Net {
        const char* name;
        Network network;
        const char* check;
        const char* connect;
        const char* wine_skip;
    };
    const Net nets[] = {
        {"site_answers", {true, true}, "1", "1", ""},
        {"site_silent", {true, false}, "0", "0", ""},
        {"offline",
         {false, true},
         "0",
         "0",
         "Wine reports a connection unless the whole session runs without a network"},
        {"raise_in_connected_state", {true, true, false, Network::InConnectedState}, "0", "0", kOnlySimulated},
        {"raise_in_check", {true, true, false, Network::InCheckConnection}, "0", "0", kOnlySimulated},
        // A fault while opening leaves no handle: untouched; one while closing comes after the finding.
        {"raise_in_open", {true, true, false, Network::InOpen}, "1", "stale", kOnlySimulated},
        {"raise_in_close", {true, true, false, Network::InClose}, "1", "1", kOnlySimulated},
        // No Internet handle: _ConnectToInternet@4 leaves QKINTERNET as it was.
        {"open_fails", {true, true, true}, "1", "stale", "InternetOpenA cannot be made to fail here"},
    };
    for (const Net& c : nets) {
        Machine m;
        m.network = c.network;
        m.properties = {{"QKINTERNET", "stale"}};
        if (c.network.raise != Network::InOpen && c.network.raise != Network::InClose && !c.network.open_fails) {
            s.push_back(CA(std::string("internet_check_") + c.name, m, "_CheckInternetConnection@4",
                           {{"QKINTERNET", c.check}}, c.wine_skip));
        }
        s.push_back(CA(std::string("internet_connect_") + c.name, m, "_ConnectToInternet@4",
                       {{"QKINTERNET", c.connect}}, c.wine_skip));
    }

    // Special folders. The names are matched exactly; other names give an empty text.
    Machine folders;
    folders.folders = {{0x1C, kLocalAppData}, {0x05, kDocuments}, {0x26, kProgramFiles}};
    const std::string local = kLocalAppData;
    s.push_back(Folder("user_dir_local_appdata", folders, "_GetUserAppDir@4", {std::string("LOCAL_APPDATA")}, local));
    s.push_back(
        Folder("user_dir_personal", folders, "_GetUserAppDir@4", {std::string("PERSONAL")}, std::string(kDocuments)));
    for (const char* name : {"local_appdata", "Personal", "APPDATA", "LOCAL_APPDATA ", ""}) {
        std::string test = std::string("user_dir_not_a_name_") + (name[0] ? name : "empty");
        for (char& ch : test) {
            if (ch == ' ') ch = '_';
        }
        s.push_back(Folder(test, folders, "_GetUserAppDir@4", {std::string(name)}, std::string()));
    }
    s.push_back(Folder("user_dir_null_name", folders, "_GetUserAppDir@4", {std::nullopt}, std::string()));
    Machine not_made = folders;
    not_made.folders[0].exists = false;
    s.push_back(Folder("user_dir_local_appdata_made_on_request", not_made, "_GetUserAppDir@4",
                       {std::string("LOCAL_APPDATA")}, local));
    s.push_back(Folder("user_dir_shell_query_fails", Machine{}, "_GetUserAppDir@4", {std::string("PERSONAL")},
                       std::string(), "the shell always knows the documents folder"));
    s.push_back(Folder("program_files_dir", folders, "_GetProgramFilesDir@0", {}, std::string(kProgramFiles)));
    // The script host copies the text handed back: never a null pointer.
    s.push_back(Folder("program_files_dir_shell_query_fails", Machine{}, "_GetProgramFilesDir@0", {}, std::string(),
                       "the shell always knows the program-files folder"));
    return s;
}

}  // namespace scn
