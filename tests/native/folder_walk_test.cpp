// The folder walk beyond the shared scenarios: the first entry of a listing,
// the root folder taken from the pattern's full path, a full path that cannot
// be formed, and walks that start afresh on every call of an entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adjust/folder_search.h"
#include "frame/entries.h"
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
    struct Case { const char* pattern; const char* current; const char* path; } cases[] = {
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
    }
}

}  // namespace
