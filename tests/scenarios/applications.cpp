// Closing the maker's running applications, and waiting until no other
// installation runs.
#include "scenarios/scenario.h"

#include "platform/message_box.h"

namespace scn {

namespace {

const uint32_t kPause = 2000;  // between look-ups of a window
const uint32_t kPoll = 1000;   // between counts of installer processes

std::vector<uint32_t> Pauses(size_t n, uint32_t ms) { return std::vector<uint32_t>(n, ms); }

std::string ClassOf(cat::WindowClass c) { return cat::kWindowClassName[c]; }

// One window of each kind the library closes, each closing on request.
const size_t kPresviaWindow = 0, kVantyxWindow = 1, kMarquelWindow = 2, kHoltrunWindow = 3;
std::vector<Window> EveryMainWindow() {
    return {{ClassOf(cat::WC_PRESVIA), u"Presvia"},
            {ClassOf(cat::WC_VANTYX), u"VANTYX"},
            {ClassOf(cat::WC_MARQUEL), u"Marquel"},
            {"RovendalOtherClass", u"Holtrun"}};
}

Scenario Closing(std::string name, Machine machine, Call call, std::optional<int32_t> result,
                 std::vector<WindowAfter> windows, size_t pauses, int lookups, std::string wine_skip = "") {
    Expect e;
    e.result = result;
    e.windows = std::move(windows);
    e.sleeps = Pauses(pauses, kPause);
    e.window_lookups = lookups;
    return Scenario{std::move(name), std::move(machine), std::move(call), std::move(e), std::move(wine_skip)};
}

const char kPatchName[] = "Holtrun Patch";
const char kPatchPrompt[] =
    "Holtrun Patch must closed in order to continue with patch process.\n"
    "Would you like to close Holtrun Patch now?\n";

Scenario Waiting(std::string name, Machine machine, int32_t result, size_t polls, std::string wine_skip = "") {
    Expect e;
    e.result = result;
    e.sleeps = Pauses(polls, kPoll);
    return Scenario{std::move(name), std::move(machine), Call{"_InstallerIdle@0", {}}, std::move(e),
                    std::move(wine_skip)};
}

}  // namespace

std::vector<Scenario> ApplicationScenarios() {
    std::vector<Scenario> s;
    const Call close_application{"_CloseApplication@4", {}};
    const Call vantyx_patch{"_CloseApplication_VantyxKeyToVANTYX_Patch@0", {}};
    const Call holtrun_patch{"_CloseHoltrunPatch@4", {std::string(kPatchName)}};

    // QKAPPLICATION picks the one window to close, whatever its letter case;
    // the others are neither looked for nor asked.
    struct Pick {
        const char* name;
        const char* app;
        std::optional<size_t> closes;
    };
    const Pick picks[] = {
        {"presvia", "CLA_PRESVIA", kPresviaWindow},
        {"presvia_lower_case", "cla_Presvia", kPresviaWindow},
        {"vantyx_key", "CLA_VANTYX_KEY", kVantyxWindow},
        {"vantyx_2", "CLA_VANTYX_2", kVantyxWindow},
        {"marquel", "CLA_MARQUEL", kMarquelWindow},
        {"holtrun", "CLA_HOLTRUN", kHoltrunWindow},
        {"holtrun_express", "cla_holtrun_express", kHoltrunWindow},
        {"holtrun_hd", "CLA_HOLTRUN_HD", std::nullopt},
        {"marquel_player", "CLA_MARQUEL_PLAYER", std::nullopt},
        {"zolvik", "CLA_ZOLVIK", std::nullopt},
        {"unknown", "CLA_PRESVIA2", std::nullopt},
        {"unset", "", std::nullopt},
        // 64 characters do not fit the identifier's buffer: nothing is looked for.
        {"too_long", "CLA_PRESVIA_____________________________________________________", std::nullopt},
    };
    for (const Pick& p : picks) {
        Machine m;
        m.windows = EveryMainWindow();
        if (p.app[0] != '\0') m.properties = {{"QKAPPLICATION", p.app}};
        std::vector<WindowAfter> after;
        for (size_t w = 0; w < m.windows.size(); ++w) {
            bool closes = p.closes && *p.closes == w;
            after.push_back({w, !closes, closes ? 1 : 0});
        }
        s.push_back(Closing(std::string("close_application_") + p.name, m, close_application, std::nullopt, after,
                            p.closes ? 1 : 0, p.closes ? 2 : 0));
    }

    // The wait: gone at the first look-up costs no pause; a window that stays
    // is asked once and looked for 31 times, 30 pauses apart.
    Machine none;
    none.properties = {{"QKAPPLICATION", "CLA_MARQUEL"}};
    s.push_back(Closing("close_application_no_window", none, close_application, std::nullopt, {}, 0, 1));
    Machine stays = none;
    stays.windows = {{ClassOf(cat::WC_MARQUEL), u"Marquel", true}};
    s.push_back(Closing("close_application_window_ignores_request", stays, close_application, std::nullopt,
                        {{0, true, 1}}, 30, 31));
    Machine later = stays;
    later.windows[0].gone_after_ms = 3 * kPause - 1;
    s.push_back(Closing("close_application_window_goes_after_three_pauses", later, close_application, std::nullopt,
                        {{0, false, 1}}, 3, 4));

    Machine vantyx;
    vantyx.windows = {{ClassOf(cat::WC_MARQUEL), u"Marquel"}, {ClassOf(cat::WC_VANTYX), u"VANTYX"}};
    s.push_back(
        Closing("vantyx_patch_closes_vantyx_only", vantyx, vantyx_patch, 0, {{0, true, 0}, {1, false, 1}}, 1, 2));
    // Two windows of the Vantyx class: only the first found is asked.
    Machine two;
    two.windows = {{ClassOf(cat::WC_VANTYX), u"VANTYX"}, {ClassOf(cat::WC_VANTYX), u"VANTYX 2", true}};
    s.push_back(Closing("vantyx_patch_two_windows_second_never_asked", two, vantyx_patch, 0,
                        {{0, false, 1}, {1, true, 0}}, 30, 31));
    s.push_back(Closing("vantyx_patch_no_window", Machine{}, vantyx_patch, 0, {}, 0, 1));

    // Holtrun's patch: the title must hold " - Holtrun" exactly; the user is asked first.
    Machine holtrun;
    holtrun.windows = {{"RovendalOtherClass", u"Report.hpj - Holtrun"}};
    Machine ignores = holtrun;
    ignores.windows[0].ignores_close = true;
    Scenario stays_open =
        Closing("holtrun_patch_window_ignores_request", ignores, holtrun_patch, 1, {{0, true, 1}}, 30, 31);
    stays_open.expect.message_boxes = {{kPatchPrompt, kPatchName, plat::kMbOkCancel}};
    s.push_back(stays_open);
    struct Title {
        const char* name;
        std::u16string title;
        bool found;
    };
    const Title titles[] = {
        {"document_title", u"Report.hpj - Holtrun", true},
        {"mark_inside", u"x - Holtrun [read only]", true},
        {"whole_title_only", u"Holtrun", false},
        {"other_case", u"Report.hpj - HOLTRUN", false},
        {"no_space_before_dash", u"Report.hpj- Holtrun", false},
    };
    for (const Title& t : titles) {
        Machine m;
        m.windows = {{"RovendalOtherClass", u"Holtrun Help"}, {"RovendalOtherClass", t.title}};
        Scenario sc = Closing(std::string("holtrun_patch_") + t.name, m, holtrun_patch, t.found ? 1 : 0,
                              {{1, !t.found, t.found ? 1 : 0}}, t.found ? 1 : 0, t.found ? 2 : 0);
        if (t.found) sc.expect.message_boxes = {{kPatchPrompt, kPatchName, plat::kMbOkCancel}};
        s.push_back(sc);
    }
    struct Refusal {
        const char* name;
        int32_t answer;
    };
    const Refusal refusals[] = {{"cancel", plat::kIdCancel}, {"escape", kPressEscape}, {"close_box", kCloseBox}};
    for (const Refusal& r : refusals) {
        Machine refuse = holtrun;
        refuse.message_box_answers = {r.answer};
        Scenario refused =
            Closing(std::string("holtrun_patch_") + r.name, refuse, holtrun_patch, -1, {{0, true, 0}}, 0, 0);
        refused.expect.message_boxes = {{kPatchPrompt, kPatchName, plat::kMbOkCancel}};
        s.push_back(refused);
    }
    Scenario no_name = Closing("holtrun_patch_null_name", holtrun, Call{"_CloseHoltrunPatch@4", {std::nullopt}}, 1,
                               {{0, false, 1}}, 1, 2);
    no_name.expect.message_boxes = {
        {" must closed in order to continue with patch process.\nWould you like to close  now?\n", "",
         plat::kMbOkCancel}};
    s.push_back(no_name);
    // A window that does not answer is still known by its caption: it is the
    // one asked to close. Its thread never handles the request, so the wait
    // runs its full length.
    Machine hung = holtrun;
    hung.windows.insert(hung.windows.begin(), Window{"RovendalOtherClass", u"Stuck - Holtrun", false, {}, true});
    Scenario by_caption = Closing("holtrun_patch_hung_window_matched_by_caption", hung, holtrun_patch, 1,
                                  {{0, true, 0}, {1, true, 0}}, 30, 31);
    by_caption.expect.message_boxes = {{kPatchPrompt, kPatchName, plat::kMbOkCancel}};
    s.push_back(by_caption);
    // A hung window without the mark is passed over; the search goes on.
    Machine hung_other = holtrun;
    hung_other.windows.insert(hung_other.windows.begin(),
                              Window{"RovendalOtherClass", u"Stuck - Other", false, {}, true});
    Scenario passed_over = Closing("holtrun_patch_hung_window_without_mark_passed_over", hung_other, holtrun_patch, 1,
                                   {{0, true, 0}, {1, false, 1}}, 1, 2);
    passed_over.expect.message_boxes = {{kPatchPrompt, kPatchName, plat::kMbOkCancel}};
    s.push_back(passed_over);

    // The installer service: idle below 2 installer processes on NT, below 1 elsewhere.
    const char kNt[] = "nt", kOther[] = "other";
    struct Idle {
        const char* family;
        uint32_t platform;
        std::vector<Process> processes;
        size_t polls;
    };
    const Idle idle[] = {
        {kNt, 2, {}, 0},
        {kNt, 2, {{"msiexec.exe"}}, 0},
        {kNt, 2, {{"msiexec.exe"}, {"msiexec.exe", 2500}}, 3},
        {kOther, 1, {}, 0},
        {kOther, 1, {{"msiexec.exe", 1500}}, 2},
    };
    for (const Idle& c : idle) {
        Machine m;
        m.platform_id = c.platform;
        m.processes = c.processes;
        s.push_back(Waiting(
            std::string("installer_idle_") + c.family + "_" + std::to_string(c.processes.size()) + "_installers", m, 1,
            c.polls));
    }
    // Only the last 11 characters count, without regard to case: one busy
    // process on a system outside NT keeps the wait going for one poll.
    struct Name {
        const char* name;
        const char* exe;
        bool counts;
        const char* wine_skip;
    };
    const Name names[] = {
        {"lower_case", "msiexec.exe", true, ""},
        {"upper_case", "MSIEXEC.EXE", true, ""},
        {"full_path", "C:\\WINDOWS\\SYSTEM32\\MSIEXEC.EXE", true, "Wine lists processes by bare name"},
        {"longer_name", "xmsiexec.exe", true, ""},
        {"ten_characters", "siexec.exe", false, ""},
        {"other_ending", "msiexec.exe.bak", false, ""},
    };
    for (const Name& n : names) {
        Machine m;
        m.platform_id = 1;
        m.processes = {{n.exe, kPoll}};
        s.push_back(Waiting(std::string("installer_idle_name_") + n.name, m, 1, n.counts ? 1 : 0, n.wine_skip));
    }
    // Without the installer nothing is counted; a process list that cannot be
    // read ends the wait at once, on NT and elsewhere.
    Machine missing;
    missing.installer_library = InstallerLibrary::Missing;
    missing.processes = {{"msiexec.exe"}, {"msiexec.exe"}};
    s.push_back(Waiting("installer_idle_no_installer_library", missing, 0, 0));
    Machine lacks = missing;
    lacks.installer_library = InstallerLibrary::LacksExport;
    s.push_back(Waiting("installer_idle_installer_lacks_export", lacks, 0, 0));
    Machine unreadable;
    unreadable.process_list_fails = true;
    unreadable.processes = {{"msiexec.exe"}, {"msiexec.exe"}};
    s.push_back(Waiting("installer_idle_nt_process_list_fails", unreadable, 1, 0));
    unreadable.platform_id = 1;
    s.push_back(Waiting("installer_idle_other_process_list_fails", unreadable, 1, 0));
    return s;
}

}  // namespace scn
