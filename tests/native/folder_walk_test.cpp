// The folder walk beyond the shared scenarios: the first entry of a listing,
// the root folder taken from the pattern's full path, a full path that cannot
// be formed, walks that start afresh on every call of an entry, and the
// profile walk's delete against links planted while it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adjust/folder_search.h"
#include "adjust/system_change.h"
#include "frame/entries.h"
#include "platform/win32/reparse_path.h"
#include "sim/machine.h"

namespace {

std::vector<std::string> Subfolders(const char* folder) {
    std::vector<std::string> found;
    rov::FolderSearch walk;
    char path[plat::kMaxPath];
    while (rov::NextSubfolder(&walk, folder, path, sizeof(path))) found.push_back(path);
    return found;
}

// A drive root lists no "." or "..": its first entry is a folder like the others.
TEST(NextSubfolder, TakesTheFirstEntryAndPassesOverFiles) {
    sim::Machine m;
    m.folder("D:\\Alpha").file("D:\\notes.txt").folder("D:\\Beta\\Inner");
    EXPECT_EQ(Subfolders("D:"), (std::vector<std::string>{"D:\\Alpha", "D:\\Beta"}));
    EXPECT_EQ(m.open_searches, 0);
}

TEST(NextSubfolder, EndsAtOnceWhenTheFolderCannotBeSearched) {
    sim::Machine m;
    rov::FolderSearch walk;
    char path[plat::kMaxPath];
    EXPECT_FALSE(rov::NextSubfolder(&walk, "C:\\Missing", path, sizeof(path)));
    EXPECT_FALSE(rov::NextSubfolder(&walk, "C:\\Missing", path, sizeof(path)));
    EXPECT_EQ(m.open_searches, 0);
}

// The root comes from the full path: a relative pattern is taken from the
// current folder, and a slash separates like a backslash.
TEST(FolderSearch, EntryPathsStartAtThePatternsFullPath) {
    struct Case {
        const char* pattern;
        const char* current;
        const char* path;
    } cases[] = {
        {"C:\\Data\\*.txt", "C:\\", "C:\\Data\\a.txt"},
        {"C:\\Data/*.txt", "C:\\", "C:\\Data\\a.txt"},
        {"Data\\*.txt", "C:\\", "C:\\Data\\a.txt"},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.file("C:\\Data\\a.txt").file("Data\\a.txt");
        m.current_directory = c.current;
        rov::FolderSearch search;
        ASSERT_TRUE(search.Start(c.pattern)) << c.pattern;
        char path[plat::kMaxPath];
        ASSERT_TRUE(search.EntryPath(path, sizeof(path)));
        EXPECT_STREQ(path, c.path) << c.pattern;
        EXPECT_STREQ(search.EntryName(), "a.txt");
        EXPECT_FALSE(search.Advance());
        EXPECT_STREQ(search.EntryName(), "");
    }
}

TEST(FolderSearch, ClosesTheSearchWhenTheFullPathCannotBeFormed) {
    sim::Machine m;
    m.file("Data\\a.txt");
    m.current_directory = "";  // no current folder to take a relative path from
    rov::FolderSearch search;
    EXPECT_FALSE(search.Start("Data\\*"));
    EXPECT_FALSE(search.HasEntry());
    EXPECT_EQ(m.last_error, plat::kErrInvalidName);
    EXPECT_EQ(m.open_searches, 0);
}

TEST(FolderSearch, AStartEndsTheSearchBefore) {
    sim::Machine m;
    m.file("C:\\A\\one.txt").file("C:\\B\\two.txt");
    rov::FolderSearch search;
    ASSERT_TRUE(search.Start("C:\\A\\*.txt"));
    ASSERT_TRUE(search.Start("C:\\B\\*.txt"));
    EXPECT_EQ(m.open_searches, 1);
    EXPECT_STREQ(search.EntryName(), "two.txt");
}

// Each clock reading is the file's own: a later file gets a later time.
TEST(StampWriteTime, ReadsTheClockForEachFile) {
    sim::Machine m;
    m.file("C:\\a.txt").file("C:\\b.txt");
    const uint64_t first = m.clock;
    rov::StampWriteTime("C:\\a.txt");
    m.clock += 5;
    rov::StampWriteTime("C:\\b.txt");
    EXPECT_EQ(m.stored_file("C:\\a.txt")->write_time, first);
    EXPECT_EQ(m.stored_file("C:\\b.txt")->write_time, first + 5);
    EXPECT_EQ(m.open_files, 0);
}

// Nothing of one call's walk is left for the next: both calls find every profile.
TEST(DeleteHoltrunKeyboardShortcuts, EveryCallWalksAllProfiles) {
    sim::Machine m;
    const std::string tail = "\\Local Settings\\Application Data\\Quenrow\\Holtrun\\keyboard shortcuts.txt";
    m.special_folder(0x28, "C:\\Users\\Alice");
    for (int call = 0; call < 2; ++call) {
        for (const char* user : {"Alice", "Bob", "Carol"}) m.file(std::string("C:\\Users\\") + user + tail);
        EXPECT_EQ(DeleteHoltrunKeyboardShortcuts("Holtrun"), 0);
        for (const char* user : {"Alice", "Bob", "Carol"}) {
            EXPECT_EQ(m.find_file(std::string("C:\\Users\\") + user + tail), nullptr) << "call " << call << " " << user;
        }
        EXPECT_EQ(m.open_searches, 0);
        // Each walk opens its profile folder by name, and every part below
        // it by name inside the folder held above that part.
        EXPECT_EQ(m.entries_opened_by_path,
                  (std::vector<std::string>{"C:\\Users\\Alice", "C:\\Users\\Bob", "C:\\Users\\Carol"}));
        m.entries_opened_by_path.clear();
    }
}

// Another program turns a folder on the way into a junction, or the file into
// a link, after the walk checked them and before the delete: the folders and
// the file are still held, so none can be replaced.
TEST(DeleteHoltrunKeyboardShortcuts, LinksPlantedBeforeTheDeleteLeadNowhere) {
    const std::string folder = "C:\\Users\\Bob\\Local Settings\\Application Data\\Quenrow\\Holtrun";
    const std::string file = folder + "\\keyboard shortcuts.txt";
    const std::string precious = "C:\\Windows\\Holtrun\\keyboard shortcuts.txt";
    struct Case {
        const char* what;
        std::string planted;  // replaced by a link to precious's folder or precious itself
        bool folder;
        bool planted_ok;  // whether the link could be made
    } cases[] = {
        {"a folder on the way", "C:\\Users\\Bob\\Local Settings\\Application Data\\Quenrow", true, false},
        {"the file's folder", folder, true, false},
        {"the file", file, false, false},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.special_folder(0x28, "C:\\Users\\Bob");
        m.file(file).file(precious);
        bool planted = false;
        m.before_remove = [&](sim::Machine& machine, const std::string& path) {
            if (path != file) return;
            const std::string target = c.folder ? "C:\\Windows" : precious;
            planted = machine.reparse_point(c.planted, target, !c.folder, c.folder);
        };
        EXPECT_EQ(DeleteHoltrunKeyboardShortcuts("Holtrun"), 0);
        EXPECT_EQ(planted, c.planted_ok) << c.what;
        EXPECT_NE(m.stored_file(precious), nullptr) << c.what << ": the file elsewhere must stay";
        EXPECT_EQ(m.stored_file(file), nullptr) << c.what << ": Bob's file is deleted";
        EXPECT_EQ(m.open_handles(), 0) << c.what;
    }
}

// Between the check and the delete Bob removes his file and makes its emptied
// folder a junction in place into a folder of the system (a hold on the
// folder does not keep out that attribute write). The delete goes through the
// handle the check was made on, so it reaches Bob's file or nothing: the
// file elsewhere stays, and Bob's file, held until its delete, cannot be
// taken away first.
TEST(DeleteHoltrunKeyboardShortcuts, AFolderMadeAJunctionBeforeTheDeleteLeadsNowhere) {
    const std::string folder = "C:\\Users\\Bob\\Local Settings\\Application Data\\Quenrow\\Holtrun";
    const std::string file = folder + "\\keyboard shortcuts.txt";
    const std::string precious = "C:\\Windows\\Holtrun\\keyboard shortcuts.txt";
    sim::Machine m;
    m.special_folder(0x28, "C:\\Users\\Bob");
    m.file(file).file(precious);
    bool removed = false, planted = false;
    m.before_remove = [&](sim::Machine& machine, const std::string& path) {
        if (path != file) return;
        removed = machine.remove_file(file);
        planted = machine.junction_in_place(folder, "C:\\Windows\\Holtrun");
    };
    EXPECT_EQ(DeleteHoltrunKeyboardShortcuts("Holtrun"), 0);
    EXPECT_NE(m.stored_file(precious), nullptr) << "the file elsewhere must stay";
    EXPECT_FALSE(removed) << "Bob's file was let go before its delete";
    EXPECT_FALSE(planted);
    EXPECT_EQ(m.stored_file(file), nullptr);
    EXPECT_EQ(m.open_handles(), 0);
}

// Just before the walk opens a part, Carol (the caller being Alice) takes
// that part out, with everything below it, and makes the folder held above
// it, now empty, a junction in place to a copy of the rest of the way in a
// system folder. A part opened by its full path would follow that junction;
// opened by its name in the held folder it is not found, and the walk ends.
// The first case is the reviewer's: the file taken out, its folder made a
// junction.
TEST(DeleteHoltrunKeyboardShortcuts, AnEmptiedHeldFolderMadeAJunctionLeadsNowhere) {
    const std::vector<std::string> parts = {"Local Settings", "Application Data", "Quenrow", "Holtrun",
                                            "keyboard shortcuts.txt"};
    const std::string profile = "C:\\Users\\Carol";
    for (size_t swapped = parts.size(); swapped-- > 0;) {
        std::string held = profile;  // the folder held above the part taken out
        for (size_t i = 0; i < swapped; ++i) held += "\\" + parts[i];
        std::string rest = parts[swapped];  // the way from there on
        for (size_t i = swapped + 1; i < parts.size(); ++i) rest += "\\" + parts[i];
        const std::string decoy = "C:\\Windows\\Holtrun";
        const std::string precious = decoy + "\\" + rest;
        sim::Machine m;
        m.special_folder(0x28, "C:\\Users\\Alice");
        m.file(held + "\\" + rest).file(precious);
        bool planted = false;
        m.before_open = [&](sim::Machine& machine, const std::string& path) {
            if (planted || path != held + "\\" + parts[swapped]) return;
            machine.unlink(machine.stored_file(path));
            planted = machine.junction_in_place(held, decoy);
        };
        EXPECT_EQ(DeleteHoltrunKeyboardShortcuts("Holtrun"), 0);
        EXPECT_TRUE(planted) << parts[swapped];
        EXPECT_NE(m.stored_file(precious), nullptr) << parts[swapped] << ": the file elsewhere must stay";
        EXPECT_EQ(m.open_handles(), 0) << parts[swapped];
    }
}

// A reparse point's data as Windows keeps it, read back as the DOS path it
// leads to: the forms of an absolute target, a relative symbolic link taken
// from the link's folder, and every other form refused.
TEST(ReparseDosPath, GivesFullDosPathsOnly) {
    sim::Machine m;
    const char* link = "C:\\Users\\Bob\\AppData\\Local\\Link";
    struct Case {
        const char* name;
        bool relative;
        const char* target;  // nullptr: refused
    } cases[] = {
        {"\\??\\C:\\Users\\Bob\\AppData\\Local", false, "C:\\Users\\Bob\\AppData\\Local"},
        {"\\??\\c:\\x\\.\\y\\..\\z\\\\", false, "c:\\x\\z"},
        {"\\??\\C:\\", false, "C:\\"},
        {"\\??\\C:\\..\\..\\Windows", false, "C:\\Windows"},
        {"\\??\\UNC\\server\\share\\dir", false, "\\\\server\\share\\dir"},
        {"\\??\\unc\\server\\share\\..\\..", false, "\\\\server\\share\\"},
        {"\\??\\Volume{0e5a7c00-0000-4000-8000-000000000001}\\", false, nullptr},
        {"\\??\\C:", false, nullptr},
        {"\\??\\UNC\\server", false, nullptr},
        {"\\??\\UNC\\server\\", false, nullptr},
        {"\\??\\\\?\\C:\\x", false, nullptr},
        {"\\RPC Control\\keyboard shortcuts.txt", false, nullptr},
        {"\\GLOBAL??\\C:\\x", false, nullptr},
        {"\\Device\\HarddiskVolume1\\x", false, nullptr},
        {"C:\\x", false, nullptr},
        {"", false, nullptr},
        {"..\\Roaming\\Quenrow", true, "C:\\Users\\Bob\\AppData\\Roaming\\Quenrow"},
        {"Sub", true, "C:\\Users\\Bob\\AppData\\Local\\Sub"},
        {"..\\..\\..\\..\\..\\..\\..\\Windows", true, "C:\\Windows"},
        {"\\Windows\\x", true, "C:\\Windows\\x"},
        {"C:\\Windows", true, nullptr},
        {"x:stream", true, nullptr},
    };
    for (const Case& c : cases) {
        char target[plat::kMaxPath] = "unchanged";
        bool ok = plat::ReparseDosPath(c.name, c.relative, link, target, sizeof(target));
        EXPECT_EQ(ok, c.target != nullptr) << c.name;
        if (ok && c.target != nullptr) {
            EXPECT_STREQ(target, c.target) << c.name;
        }
    }

    // A target that does not fit is refused, not cut.
    const std::string deep = "\\??\\C:\\" + std::string(255, 'd') + "\\more";
    char small[plat::kMaxPath];
    EXPECT_FALSE(plat::ReparseDosPath(deep.c_str(), false, link, small, sizeof(small)));
    EXPECT_STREQ(small, "");
    // A relative link whose folder is not a full path leads nowhere known.
    EXPECT_FALSE(plat::ReparseDosPath("x", true, "Link", small, sizeof(small)));
    // A trail byte that looks like a backslash does not split a name.
    m.code_page(932);
    EXPECT_TRUE(plat::ReparseDosPath("\\??\\C:\\a\\\x95\x5C..\\y", false, link, small, sizeof(small)));
    EXPECT_STREQ(small, "C:\\a\\\x95\x5C..\\y");
}

}  // namespace
