// Clean-up: Presvia's profile files stamped, Holtrun's verb key and keyboard
// shortcuts removed, Presvia's cached package deleted, the defragmenter opened.
#include "platform/files.h"
#include "platform/message_box.h"
#include "scenarios/scenario.h"

namespace scn {

namespace {

const uint32_t kDir = plat::kAttrDirectory;
const uint32_t kArchive = plat::kAttrArchive;
const uint32_t kNormal = plat::kAttrNormal;
const uint32_t kGone = plat::kInvalidAttributes;

const std::string kStage = kStageRoot;
const std::string kPresvia = kStage + "Presvia\\";
const std::string kUsers = kStage + "Users\\";
const std::string kShortcutsMiddle = "\\Local Settings\\Application Data\\Quenrow\\";
const char kShortcutsFile[] = "\\keyboard shortcuts.txt";
const char kHoltrunClass[] = "Holtrun.Project\\shell";
const int32_t kProfileFolder = 0x28;

std::string Shortcuts(const std::string& profile, const std::string& product) {
    return profile + kShortcutsMiddle + product + kShortcutsFile;
}

Scenario Leaves(std::string name, Machine machine, Call call, Expect expect, std::string wine_skip = "") {
    return Scenario{std::move(name), std::move(machine), std::move(call), std::move(expect), std::move(wine_skip)};
}

Expect Files(std::vector<FileAfter> files, std::vector<Property> properties = {}) {
    Expect e;
    e.properties = std::move(properties);
    e.files = std::move(files);
    return e;
}

const char kMessage[] = "Please delete the following file Before installation.\n ";
const char kCaption[] = "File Need to Remove";
// In front of the installer's window, from the process that runs the action.
const uint32_t kBoxType = plat::kMbOkCancel | plat::kMbSetForeground | plat::kMbTopmost;

}  // namespace

std::vector<Scenario> CleanupScenarios() {
    std::vector<Scenario> s;
    const Call modify{"_ModifyFileTime@4", {}};
    const Call remove_package{"_RemoveBinFile@4", {}};

    // Profile files: those present get normal attributes and a fresh
    // last-write time; the others, and files not on the list, stay as they are.
    {
        const std::string profiles = kPresvia + "Bin\\NewUserProfiles\\";
        const std::string first = profiles + cat::kProfileFile[0];
        const std::string third = profiles + cat::kProfileFile[2];
        const std::string other = profiles + "LiveStreamingProfiles\\Other.rpx";
        Machine m;
        m.values = {Text(HKLM, cat::kPresviaKey, "InstallDir", kPresvia)};
        m.files = {
            {first, "", "", plat::kAttrReadOnly | kArchive}, {third, "", "", plat::kAttrHidden | kArchive}, {other}};
        std::vector<FileAfter> after = {{first, kNormal, true}, {third, kNormal, true}, {other, kArchive, false}};
        for (unsigned i : {1u, 3u, 4u}) after.push_back({profiles + cat::kProfileFile[i], kGone});
        s.push_back(Leaves("stamp_profiles_present_ones", m, modify, Files(after)));

        Machine no_key = m;
        no_key.values.clear();
        s.push_back(Leaves(
            "stamp_profiles_no_presvia_key", no_key, modify,
            Files({{first, plat::kAttrReadOnly | kArchive, false}, {third, plat::kAttrHidden | kArchive, false}})));

        // A file held open elsewhere cannot be opened: its attributes are
        // normal already, its time stays.
        Machine held = m;
        held.files[0].in_use = true;
        s.push_back(Leaves("stamp_profiles_file_in_use", held, modify,
                           Files({{first, kNormal, false}, {third, kNormal, true}})));
    }

    // Holtrun's "Open" verb goes with everything below it; its siblings stay.
    {
        const std::string open = std::string(kHoltrunClass) + "\\Open";
        Machine m;
        m.values = {Text(HKCR, open + "\\command", "", "holtrun.exe \"%1\"")};
        m.keys = {{HKCR, std::string(kHoltrunClass) + "\\Print"}};
        Expect gone;
        gone.keys = {{HKCR, open, false}, {HKCR, std::string(kHoltrunClass) + "\\Print", true}};
        s.push_back(Leaves("holtrun_open_verb_deleted", m, {"_DeleteHoltrunRegKey@4", {}}, gone));

        // A key below "Open" that refuses deletion keeps itself and "Open";
        // the rest of the tree is still deleted, and the entry returns 0.
        Machine locked;
        locked.values = {Text(HKCR, open + "\\ddeexec", "", "[open(\"%1\")]")};
        locked.keys = {{HKCR, open + "\\command", true}};
        Expect part;
        part.keys = {{HKCR, open + "\\command", true}, {HKCR, open + "\\ddeexec", false}};
        s.push_back(Leaves("holtrun_open_verb_partly_locked", locked, {"_DeleteHoltrunRegKey@4", {}}, part,
                           "Wine opens any key for deletion, whatever its security says"));

        Machine no_open;
        no_open.keys = {{HKCR, std::string(kHoltrunClass) + "\\Print"}};
        Expect kept;
        kept.keys = {{HKCR, std::string(kHoltrunClass) + "\\Print", true}};
        s.push_back(Leaves("holtrun_no_open_verb", no_open, {"_DeleteHoltrunRegKey@4", {}}, kept));
        s.push_back(Leaves("holtrun_no_class", {}, {"_DeleteHoltrunRegKey@4", {}}, {}));
    }

    // Keyboard shortcuts: every subfolder of the profiles root is a profile.
    {
        const std::string alice = kUsers + "Alice";
        const std::string bob = kUsers + "Bob";
        const std::string shared = kUsers + "All Users";
        Machine m;
        m.folders = {{kProfileFolder, alice}};
        m.files = {{Shortcuts(alice, "Holtrun")},
                   {Shortcuts(bob, "Holtrun")},
                   {Shortcuts(bob, "Holtrun Express")},
                   {shared + "\\"},
                   {kUsers + "desktop.ini"},
                   // Where a parent reference in the name would lead.
                   {bob + "\\Local Settings\\Application Data\\keyboard shortcuts.txt"}};
        auto call = [](std::optional<std::string> name) {
            return Call{"_DeleteHoltrunKeyboardShortcuts@4", {std::move(name)}};
        };
        Expect deleted = Files({{Shortcuts(alice, "Holtrun"), kGone},
                                {Shortcuts(bob, "Holtrun"), kGone},
                                {Shortcuts(bob, "Holtrun Express"), kArchive},
                                {kUsers + "desktop.ini", kArchive}});
        deleted.result = 0;
        s.push_back(Leaves("shortcuts_deleted_for_every_profile", m, call("Holtrun"), deleted));

        Machine trailing = m;
        trailing.folders = {{kProfileFolder, alice + "\\\\\\"}};
        s.push_back(Leaves("shortcuts_profile_with_trailing_backslashes", trailing, call("Holtrun"), deleted));

        // Names that are not one folder name delete nothing; a name with
        // format directives is a name like any other.
        Expect untouched = Files({{Shortcuts(alice, "Holtrun"), kArchive},
                                  {Shortcuts(bob, "Holtrun Express"), kArchive},
                                  {bob + "\\Local Settings\\Application Data\\keyboard shortcuts.txt", kArchive}});
        untouched.result = 0;
        struct Refused {
            const char* name;
            std::optional<std::string> arg;
        };
        const Refused refused[] = {
            {"null", std::nullopt},         {"empty", std::string()},
            {"parent", std::string("..")},  {"climbing", std::string("..\\Holtrun Express")},
            {"slash", std::string("x/..")}, {"drive", std::string("C:Holtrun")},
        };
        for (const Refused& r : refused) {
            s.push_back(Leaves(std::string("shortcuts_refused_name_") + r.name, m, call(r.arg), untouched));
        }
        Machine format = m;
        format.files.push_back({Shortcuts(bob, "%s%n%x")});
        Expect as_text = Files({{Shortcuts(bob, "%s%n%x"), kGone}, {Shortcuts(bob, "Holtrun"), kArchive}});
        s.push_back(Leaves("shortcuts_name_with_format_directives", format, call("%s%n%x"), as_text));

        Expect nothing = Files({{Shortcuts(alice, "Holtrun"), kArchive}});
        Machine unknown = m;
        unknown.folders.clear();
        s.push_back(Leaves("shortcuts_profile_folder_unknown", unknown, call("Holtrun"), nothing,
                           "the shell always knows the profile folder"));

        // A profile whose file path passes the limit is passed over; cut at
        // the limit it would name another file, which stays.
        const std::string tail = std::string(kShortcutsMiddle) + "Holtrun" + kShortcutsFile;
        const std::string root = LongFolder(kUsers, plat::kMaxPath - 1 - tail.size() - 2);
        const std::string short_profile = root + "A";
        const std::string long_profile = root + "Longer";
        const std::string cut = Shortcuts(long_profile, "Holtrun").substr(0, plat::kMaxPath - 1);
        Machine long_root;
        long_root.folders = {{kProfileFolder, short_profile}};
        long_root.files = {{Shortcuts(short_profile, "Holtrun")}, {cut}};
        s.push_back(Leaves("shortcuts_long_profiles_root", long_root, call("Holtrun"),
                           Files({{Shortcuts(short_profile, "Holtrun"), kGone}, {cut, kArchive}})));
    }

    // Reparse points on the way to the file are followed only into the profile
    // being walked; any other passes that profile over, and the walk goes on.
    // Bob's profile has Vista's layout: "Local Settings" and "Application
    // Data" are the system's junctions into AppData\Local, which nobody may list.
    {
        const std::string alice = kUsers + "Alice";
        const std::string bob = kUsers + "Bob";
        const std::string carol = kUsers + "Carol";
        const std::string local = bob + "\\AppData\\Local";
        const std::string quenrow = local + "\\Quenrow\\";
        const std::string real = quenrow + "Holtrun\\keyboard shortcuts.txt";
        const std::string elsewhere = kStage + "Elsewhere";
        const std::string carols = Shortcuts(carol, "Holtrun");
        const std::vector<File> vista = {{real},
                                         {carols},
                                         Junction(bob + "\\Local Settings\\", local, true),
                                         Junction(local + "\\Application Data\\", local, true)};
        struct Case {
            const char* name;
            std::vector<File> planted;     // staged after Vista's layout
            std::vector<FileAfter> after;  // besides Carol's file, always deleted
        };
        const std::string hoard = alice + "\\Hoard\\Holtrun\\keyboard shortcuts.txt";
        const std::string outside = elsewhere + "\\Holtrun\\keyboard shortcuts.txt";
        const std::string precious = elsewhere + "\\precious.txt";
        const std::string away = elsewhere + "\\Local\\Application Data\\Quenrow\\Holtrun\\keyboard shortcuts.txt";
        const std::string roaming = bob + "\\AppData\\Roaming\\Quenrow\\Holtrun\\keyboard shortcuts.txt";
        const std::string shared = kStage + "ProgramData\\" + kShortcutsMiddle.substr(1) + "Holtrun" + kShortcutsFile;
        const Case cases[] = {
            {"compatibility_junctions", {}, {{real, kGone}}},
            // Into another user's profile, or out of the profiles root.
            {"junction_to_another_profile", {{hoard}, Junction(quenrow, alice + "\\Hoard")}, {{hoard, kArchive}}},
            {"junction_out_of_the_root", {{outside}, Junction(quenrow, elsewhere)}, {{outside, kArchive}}},
            // "Local Settings" leads into the profile, but AppData there leads out.
            {"junction_inside_then_out", {{away}, Junction(bob + "\\AppData\\", elsewhere)}, {{away, kArchive}}},
            // The file itself a link to a file elsewhere: link and file stay.
            {"file_linked_out",
             {{precious}, SymbolicLink(real, precious)},
             {{precious, kArchive}, {real, kArchive | plat::kAttrReparsePoint}}},
            // Relative links are taken from their own folder.
            {"relative_link_inside", {{roaming}, SymbolicLink(quenrow, "..\\Roaming\\Quenrow")}, {{roaming, kGone}}},
            {"relative_link_climbing_out",
             {{outside}, SymbolicLink(quenrow, "..\\..\\..\\..\\Elsewhere")},
             {{outside, kArchive}}},
            // A profile folder that is itself a link (Vista's "All Users") leads elsewhere.
            {"profile_folder_linked_out",
             {{shared}, SymbolicLink(kUsers + "All Users\\", kStage + "ProgramData")},
             {{shared, kArchive}}},
        };
        for (const Case& c : cases) {
            Machine m;
            m.folders = {{kProfileFolder, alice}};
            m.files = vista;
            m.files.insert(m.files.end(), c.planted.begin(), c.planted.end());
            Expect e = Files(c.after);
            e.files.push_back({carols, kGone});
            e.result = 0;
            s.push_back(
                Leaves(std::string("shortcuts_") + c.name, m, {"_DeleteHoltrunKeyboardShortcuts@4", {"Holtrun"}}, e));
        }
    }

    // The cached package: deleted quietly when it can be; when the delete
    // fails the user is told the whole path.
    {
        const Call remove{"_RemoveBinFile@4", {}};
        const std::string package = kPresvia + "Bin\\inst\\PVBin.msi";
        Machine m;
        m.properties = {{"INSTALLDIR", kPresvia}};
        m.files = {{package, "", "", plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem}};
        s.push_back(Leaves("cached_package_deleted", m, remove, Files({{package, kGone}}, {{"QKPVBinExists", ""}})));

        Machine absent;
        absent.properties = m.properties;
        absent.files = {{kPresvia + "Bin\\inst\\"}};
        s.push_back(Leaves("cached_package_absent", absent, remove, Files({}, {{"QKPVBinExists", ""}})));

        // The box is shown only where Windows Installer shows an action's
        // dialogs: Full UI (5) and Reduced UI (4). At Basic UI (3, msiexec /qb)
        // and without UI (2, /qn) nobody could answer it and the installation
        // would wait for ever; a level that is unset or does not read as one
        // of those asks nobody either. The property alone tells the package.
        struct UiLevel {
            const char* name;
            const char* value;
            bool box;
        };
        const UiLevel levels[] = {
            {"full_ui", "5", true}, {"reduced_ui", "4", true},  {"basic_ui", "3", false},
            {"silent", "2", false}, {"no_ui_level", "", false}, {"ui_level_unreadable", "5555555555555", false},
        };
        for (const UiLevel& level : levels) {
            Machine held = m;
            held.files[0].in_use = true;
            held.properties = {{"INSTALLDIR", kPresvia}, {"UILevel", level.value}};
            Expect told = Files({{package, kArchive}}, {{"QKPVBinExists", "1"}});
            if (level.box) told.message_boxes = {{kMessage + package, kCaption, kBoxType}};
            s.push_back(Leaves(std::string("cached_package_in_use_") + level.name, held, remove, told));
        }

        Machine fixed = m;
        fixed.files[0].attributes_fixed = true;
        s.push_back(Leaves(
            "cached_package_attributes_fixed", fixed, remove,
            Files({{package, plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem}}, {{"QKPVBinExists", ""}}),
            "only the simulated machine refuses an attribute change"));

        // The longest installation folder that still fits: the message names
        // every character of the path.
        const std::string tail = "Bin\\inst\\PVBin.msi";
        const std::string longest = LongFolder(kStage, plat::kMaxPath - 1 - tail.size());
        Machine long_held;
        long_held.properties = {{"INSTALLDIR", longest}, {"UILevel", "5"}};
        long_held.files = {{longest + tail, "", "", 0, true}};
        Expect whole = Files({{longest + tail, kArchive}}, {{"QKPVBinExists", "1"}});
        whole.message_boxes = {{kMessage + longest + tail, kCaption, kBoxType}};
        s.push_back(Leaves("cached_package_longest_path_in_use", long_held, remove, whole));

        // One character more and the path does not fit; cut short it would
        // name "PVBin.ms", which stays.
        const std::string over = LongFolder(kStage, plat::kMaxPath - tail.size());
        const std::string cut = (over + tail).substr(0, plat::kMaxPath - 1);
        Machine too_long;
        too_long.properties = {{"INSTALLDIR", over}};
        too_long.files = {{cut}};
        s.push_back(Leaves("cached_package_path_too_long", too_long, remove,
                           Files({{cut, kArchive}}, {{"QKPVBinExists", ""}})));
    }

    // Only an absolute folder value is deleted or stamped below; any other
    // changes nothing, wherever it would lead.
    for (const FolderValue& v : FolderValues("Presvia\\")) {
        Machine package;
        package.properties = {{"INSTALLDIR", v.value}};
        Machine profiles;
        profiles.values = {Text(HKLM, cat::kPresviaKey, "InstallDir", v.value)};
        Expect deleted = Files({}, {{"QKPVBinExists", ""}});
        Expect stamped;
        if (!v.lands.empty()) {
            const std::string file = v.lands + "Bin\\inst\\PVBin.msi";
            const std::string profile = v.lands + "Bin\\NewUserProfiles\\" + cat::kProfileFile[0];
            package.files = {{file}};
            profiles.files = {{profile}};
            deleted.files = {{file, v.used ? kGone : kArchive}};
            stamped.files = {{profile, v.used ? kNormal : kArchive, v.used}};
        }
        s.push_back(Leaves("cached_package_folder_value_" + v.name, package, remove_package, deleted, v.wine_skip));
        s.push_back(Leaves("stamp_profiles_folder_value_" + v.name, profiles, modify, stamped, v.wine_skip));
    }

    // The cached package lies below INSTALLDIR, appended directly: a value
    // without its final backslash would reach the sibling "PresviaBin\".
    // The profiles' relative part starts with a backslash of its own, so
    // there the value without one is the folder it names.
    {
        const std::string presvia = kStage + "Presvia";
        const std::string beside = presvia + "Bin\\inst\\PVBin.msi";
        const std::string inside = presvia + "\\Bin\\inst\\PVBin.msi";
        Machine package;
        package.properties = {{"INSTALLDIR", presvia}};
        package.files = {{beside}, {inside}};
        s.push_back(Leaves("cached_package_folder_without_backslash", package, remove_package,
                           Files({{beside, kArchive}, {inside, kArchive}}, {{"QKPVBinExists", ""}})));

        const std::string profile = presvia + "\\Bin\\NewUserProfiles\\" + cat::kProfileFile[0];
        Machine profiles;
        profiles.values = {Text(HKLM, cat::kPresviaKey, "InstallDir", presvia)};
        profiles.files = {{profile}};
        Expect stamped;
        stamped.files = {{profile, kNormal, true}};
        s.push_back(Leaves("stamp_profiles_folder_without_backslash", profiles, modify, stamped));
    }

    Expect defrag;
    defrag.shell_calls = {
        {std::string("open"), std::string(kSystemFolder) + "dfrg.msc", std::nullopt, std::nullopt, 1}};
    s.push_back(Leaves("defragmenter_opened", {}, {"_RunDefrag@4", {}}, defrag));
    return s;
}

}  // namespace scn
