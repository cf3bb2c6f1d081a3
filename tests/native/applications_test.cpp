// Closing applications and the installer wait beyond the shared scenarios:
// the window renamed while the user is asked, the prompt's bounds, the room
// and time-out of each title read and caption read, and what the wait holds
// while it pauses.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/entries.h"
#include "platform/message_box.h"
#include "platform/os_version.h"
#include "sim/machine.h"

namespace {

const std::string kPromptMiddle = " must closed in order to continue with patch process.\nWould you like to close ";
const std::string kPromptEnd = " now?\n";

TEST(CloseHoltrunPatch, WindowRenamedWhileAskingIsNotAsked) {
    sim::Machine m;
    m.window("HoltrunFrame", u"Report.hpj - Holtrun");
    m.while_message_box = [](sim::Machine& machine) { machine.windows[0].title = u"Other.hpj - Holtrun"; };
    EXPECT_EQ(CloseHoltrunPatch("Holtrun"), 1);
    EXPECT_EQ(m.window_lookups, std::vector<std::string>{"wide title Report.hpj - Holtrun"});
    EXPECT_TRUE(m.posted.empty());
    EXPECT_TRUE(m.sleeps.empty());
}

// The prompt holds the name twice in 256 characters: a long name is cut by
// whole characters so the prompt fits, and the caption keeps the whole name.
TEST(CloseHoltrunPatch, LongNamesAreShortenedToFitThePrompt) {
    struct Case {
        unsigned code_page;
        std::string name;
    } cases[] = {
        {1252, std::string(80, 'n')},
        {1252, std::string(300, 'n')},
        {1252, "%s%n%s%n" + std::string(120, 'x')},  // never read as a format
        {932, std::string(100, '\0')},               // double-byte characters, filled in below
    };
    for (int i = 0; i < 100; i += 2) {
        cases[3].name[i] = '\x82';
        cases[3].name[i + 1] = '\x61';
    }
    for (const Case& c : cases) {
        sim::Machine m;
        m.code_page(c.code_page).window("HoltrunFrame", u"Report.hpj - Holtrun");
        m.message_box_answers = {plat::kIdCancel};
        ASSERT_EQ(CloseHoltrunPatch(c.name.c_str()), -1);
        ASSERT_EQ(m.message_boxes.size(), 1u);
        const std::string& text = m.message_boxes[0].text;
        EXPECT_LE(text.size(), 255u);
        EXPECT_EQ(m.message_boxes[0].caption, c.name);
        size_t shown = text.find(kPromptMiddle);
        ASSERT_NE(shown, std::string::npos) << text;
        std::string name = text.substr(0, shown);
        EXPECT_EQ(text, name + kPromptMiddle + name + kPromptEnd);
        EXPECT_EQ(c.name.compare(0, name.size(), name), 0) << "not the start of the name";
        size_t fixed = kPromptMiddle.size() + kPromptEnd.size();
        size_t step = c.code_page == 932 ? 2 : 1;
        if (name.size() < c.name.size()) {
            EXPECT_EQ(name.size() % step, 0u) << "a character was split";
            EXPECT_GT(2 * (name.size() + step) + fixed, 255u) << "shortened more than needed";
        }
    }
}

// Titles are read with room for 255 characters, so a mark beyond the 254th is
// not seen; a title of 254 characters is looked for whole. A window that does
// not answer has its stored caption read in the same room, and is seen alike.
TEST(CloseHoltrunPatch, ReadsTitlesWithBoundedRoom) {
    std::u16string fits = std::u16string(244, u'x') + u" - Holtrun";
    std::u16string beyond = std::u16string(245, u'x') + u" - Holtrun";
    for (bool hung : {false, true}) {
        sim::Machine m;
        m.window("Long", beyond).window("Fits", fits);
        for (sim::Window& w : m.windows) w.hung = hung;
        EXPECT_EQ(CloseHoltrunPatch("Holtrun"), 1) << "hung " << hung;
        EXPECT_EQ(m.title_read_rooms, (std::vector<uint32_t>{255, 255}));
        const std::vector<uint32_t> caption_rooms = hung ? std::vector<uint32_t>(2, 255) : std::vector<uint32_t>();
        EXPECT_EQ(m.caption_read_rooms, caption_rooms);
        ASSERT_FALSE(m.window_lookups.empty());
        EXPECT_EQ(m.window_lookups[0], "wide title " + std::string(244, 'x') + " - Holtrun") << "hung " << hung;
        EXPECT_EQ(m.posted.size(), 1u) << "hung " << hung;
        for (const sim::PostedMessage& p : m.posted) EXPECT_EQ(p.window, 1u);
    }
}

// Each window that does not answer costs one wait of at most a second, then its
// caption is read at once: a search past many busy windows ends, and finds the
// one it looks for although that one does not answer either.
TEST(CloseHoltrunPatch, BusyWindowsCostOneBoundedWaitEach) {
    sim::Machine m;
    for (int i = 0; i < 5; ++i) m.window("Busy", u"Busy");
    m.window("Busy", u"Report.hpj - Holtrun");
    for (sim::Window& w : m.windows) w.hung = true;
    m.message_box_answers = {plat::kIdCancel};  // ends the call before the close wait
    uint64_t start = m.clock;
    EXPECT_EQ(CloseHoltrunPatch("Holtrun"), -1);
    ASSERT_EQ(m.title_read_timeouts.size(), 6u);
    uint64_t waited_ms = 0;
    for (uint32_t timeout : m.title_read_timeouts) {
        EXPECT_GT(timeout, 0u);
        EXPECT_LE(timeout, 1000u) << "a busy window holds the search too long";
        waited_ms += timeout;
    }
    EXPECT_EQ(m.clock - start, waited_ms * 10000u) << "the caption reads took time";
    EXPECT_EQ(m.caption_read_rooms.size(), 6u);
    EXPECT_EQ(m.message_boxes.size(), 1u);
}

// The installer library is asked for by its plain name and held through the
// whole wait; each count takes one snapshot and closes it before pausing.
TEST(InstallerIdle, HoldsTheLibraryAndOneSnapshotPerCount) {
    sim::Machine m;
    m.process("msiexec.exe").process("MSIEXEC.EXE", m.after_ms(2500));
    std::vector<std::pair<int, int>> while_paused;  // (libraries, snapshots) open at each pause
    m.while_sleeping = [&](sim::Machine& machine) {
        while_paused.push_back({machine.open_libraries, machine.open_snapshots});
    };
    EXPECT_EQ(InstallerIdle(), 1);
    EXPECT_EQ(m.library_loads, std::vector<std::string>{"msi.dll"});
    EXPECT_EQ(m.snapshots_taken, 4);
    EXPECT_EQ(m.sleeps, (std::vector<uint32_t>{1000, 1000, 1000}));
    EXPECT_EQ(while_paused, (std::vector<std::pair<int, int>>(3, {1, 0})));
    EXPECT_EQ(m.open_handles(), 0);
}

// A process list that cannot be read, whether no snapshot is taken or its first
// record fails, ends the wait on every system. Should a poll be made after all,
// the list becomes readable and free of installers after three, so the case
// still ends.
TEST(InstallerIdle, UnreadableProcessListEndsTheWait) {
    struct Case {
        const char* what;
        uint32_t platform;
        bool no_snapshot;
    } cases[] = {
        {"NT, no snapshot", plat::kPlatformWin32Nt, true},
        {"NT, first record fails", plat::kPlatformWin32Nt, false},
        {"outside NT, no snapshot", 1, true},
        {"outside NT, first record fails", 1, false},
    };
    for (const Case& c : cases) {
        sim::Machine m;
        m.platform_id = c.platform;
        m.process("msiexec.exe").process("msiexec.exe");
        m.process_snapshot_fails = c.no_snapshot;
        m.process_first_read_fails = !c.no_snapshot;
        m.while_sleeping = [](sim::Machine& machine) {
            if (machine.sleeps.size() < 3) return;
            machine.process_snapshot_fails = machine.process_first_read_fails = false;
            machine.processes.clear();
            machine.process("explorer.exe");
        };
        EXPECT_EQ(InstallerIdle(), 1) << c.what;
        EXPECT_TRUE(m.sleeps.empty()) << c.what << ": waited " << m.sleeps.size() << " polls";
        EXPECT_EQ(m.open_handles(), 0) << c.what;
    }
}

}  // namespace
