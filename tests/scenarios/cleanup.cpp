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
const char kShortcutsMiddle[] = "\\Local Settings\\Application Data\\Quenrow\\";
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

}  // namespace

std::vector<Scenario> CleanupScenarios() {
    std::vector<Scenario> s;
    const Call modify{"_ModifyFileTime@4", {}};

    // Profile files: those present get normal attributes and a fresh
    // last-write time; the others, and files not on the list, stay as they are.
    {
        const std::string profiles = kPresvia + "Bin\\NewUserProfiles\\";
        const std::string first = profiles + cat::kProfileFile[0];
        const std::string third = profiles + cat::kProfileFile[2];
        const std::string other = profiles + "LiveStreamingProfiles\\Other.rpx";
        Machine m;
        m.values = {Text(HKLM, cat::kPresviaKey, "InstallDir", kPresvia)};
        m.files = {{first, "", "", plat::kAttrReadOnly | kArchive}, {third, "", "", plat::kAttrHidden | kArchive}, {other}};
        std::vector<FileAfter> after = {{first, kNormal, true}, {third, kNormal, true}, {other, kArchive, false}};
        for (unsigned i : {1u, 3u, 4u}) after.push_back({profiles + cat::kProfileFile[i], kGone});
        s.push_back(Leaves("stamp_profiles_present_ones", m, modify, Files(after)));

        Machine no_key = m;
        no_key.values.clear();
        s.push_back(Leaves("stamp_profiles_no_presvia_key", no_key, modify,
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
        struct Refused { const char* name; std::optional<std::string> arg; };
        const Refused refused[] = {
            {"null", std::nullopt},          {"empty", std::string()},
            {"parent", std::string("..")},   {"climbing", std::string("..\\Holtrun Express")},
            {"slash", std::string("x/..")},  {"drive", std::string("C:Holtrun")},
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

        Machine held = m;
        held.files[0].in_use = true;
        Expect told = Files({{package, kArchive}}, {{"QKPVBinExists", "1"}});
        told.message_boxes = {{kMessage + package, kCaption, plat::kMbOkCancel}};
        s.push_back(Leaves("cached_package_in_use", held, remove, told));

        Machine fixed = m;
        fixed.files[0].attributes_fixed = true;
        s.push_back(Leaves("cached_package_attributes_fixed", fixed, remove,
                           Files({{package, plat::kAttrReadOnly | plat::kAttrHidden | plat::kAttrSystem}},
                                 {{"QKPVBinExists", ""}}),
                           "only the simulated machine refuses an attribute change"));

        // The longest installation folder that still fits: the message names
        // every character of the path.
        const std::string tail = "Bin\\inst\\PVBin.msi";
        const std::string longest = LongFolder(kStage, plat::kMaxPath - 1 - tail.size());
        Machine long_held;
        long_held.properties = {{"INSTALLDIR", longest}};
        long_held.files = {{longest + tail, "", "", 0, true}};
        Expect whole = Files({{longest + tail, kArchive}}, {{"QKPVBinExists", "1"}});
        whole.message_boxes = {{kMessage + longest + tail, kCaption, plat::kMbOkCancel}};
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

    Expect defrag;
    defrag.shell_calls = {{std::string("open"), std::string(kSystemFolder) + "dfrg.msc", std::nullopt, std::nullopt, 1}};
    s.push_back(Leaves("defragmenter_opened", {}, {"_RunDefrag@4", {}}, defrag));
    return s;
}

}  // namespace scn
