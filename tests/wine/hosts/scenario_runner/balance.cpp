// The --balance mode: for every entry, repeat one of its scenarios ROUNDS
// times (fewer for entries that start programs or show message boxes) and
// require the same counts of kernel handles, GDI objects and windows after as
// before (resources.h says how they are counted under Wine).
#include <windows.h>

#include <cstring>

#include "entry_calls.h"
#include "host_util.h"
#include "resources.h"
#include "runner.h"
#include "scenario_stage.h"

namespace runner {

namespace {

using wstage::CannotStage;
using wstage::Finds;
using wstage::Stage;

// Installer queries that keep a handle open under Wine 8 on their own:
// MsiQueryFeatureStateA for a feature with components (states 3 and 4) leaves
// one key open per call.  The balance of an entry that makes such a query is
// compared with the same number of direct calls.
struct InstallerLeak {
    const char* entry;
    const char* api;
    void (*query)(const std::vector<const char*>& texts);
};

InstallerLeak* InstallerLeakOf(const char* entry) {
    static InstallerLeak leaks[] = {
        {"_VANTYXFeatureCheck@8", "MsiQueryFeatureStateA",
         [](const std::vector<const char*>& t) {
             MsiQueryFeatureStateA(t.size() > 0 ? t[0] : nullptr, t.size() > 1 ? t[1] : nullptr);
         }},
    };
    for (InstallerLeak& l : leaks)
        if (std::strcmp(l.entry, entry) == 0) return &l;
    return nullptr;
}

// A scenario that reaches a finding does the most work: prefer it.
const scn::Scenario* BalanceScenario(const std::vector<scn::Scenario>& all, const std::string& entry,
                                     const wstage::PrereqMachine& prereq, const wstage::AppsMachine& apps) {
    const scn::Scenario* first = nullptr;
    for (const scn::Scenario& s : all) {
        if (s.call.entry != entry || !CannotStage(s).empty() || !prereq.CannotStage(s).empty() ||
            !apps.CannotStage(s).empty() || prereq.NeedsNewProcess(s))
            continue;
        if (!first) first = &s;
        if (Finds(s)) return &s;
    }
    return first;
}

}  // namespace

Outcome Balance(HMODULE dll, const std::string& package, const std::vector<scn::Scenario>& all, const scn::EntryInfo& e,
                int rounds) {
    FARPROC fn = GetProcAddress(dll, e.export_name);
    if (!fn) return {Outcome::fail, "not exported"};
    const calls::Entry* ce = calls::Find(e.export_name);
    if (ce && (calls::StartsPrograms(*ce) || calls::AsksTheUser(*ce)) && rounds > 20) rounds = 20;
    if (ce && calls::ShowsMessageBox(*ce) && rounds > 100) rounds = 100;

    std::string refusal = wstage::WhyNotCallable(e.export_name);
    if (!refusal.empty()) return {Outcome::skip, "not called: " + refusal};
    wstage::Machine machine;
    wstage::PrereqMachine prereq;
    wstage::AppsMachine apps;
    const scn::Scenario* s = BalanceScenario(all, e.export_name, prereq, apps);
    std::string error;
    if (s && !Stage(machine, s->machine, &error)) return {Outcome::fail, "staging failed: " + error};
    if (s && !prereq.Stage(*s)) return {Outcome::fail, "staging failed: " + prereq.Error()};
    if (s && !apps.Stage(*s)) return {Outcome::fail, "staging failed: " + apps.Error()};
    if (s) g_box_answers = s->machine.message_box_answers;
    Session session(package);
    if (!session.handle()) return {Outcome::fail, "cannot open a session on " + package};
    std::vector<const char*> texts;
    std::string what;
    if (s) {
        for (const scn::Property& p : s->machine.properties)
            MsiSetPropertyA(session.handle(), p.name.c_str(), p.value.c_str());
        texts = Texts(s->call);
        what = "as in " + s->name;
    } else {
        uintptr_t a[2];
        int n = ce ? calls::Arguments(*ce, 0, a) : 0;
        for (int i = 0; i < n; ++i) texts.push_back(reinterpret_cast<const char*>(a[i]));
        what = "with harmless arguments";
    }

    host::HostEnter(e.export_name);
    // The first calls may load system libraries and open cached keys for good.
    for (int i = 0; i < 3; ++i) CallEntry(fn, e, session.handle(), texts);
    resources::Counts before = resources::Measure();
    for (int i = 0; i < rounds; ++i) CallEntry(fn, e, session.handle(), texts);
    resources::Counts after = resources::Measure();
    // Wine 8 gives a 32-bit process no GDI handle table to count (resources.h).
    if (before.handles < 0 || (before.gdi < 0 && sizeof(void*) == 8))
        return {Outcome::fail, "cannot count the process's handles here (" + before.Show() + ")"};

    // What Wine's own installer keeps per query is not the entry's to close.
    long allowed = 0;
    std::string note;
    if (InstallerLeak* leak = InstallerLeakOf(e.export_name)) {
        for (int i = 0; i < 3; ++i) leak->query(texts);
        resources::Counts b = resources::Measure();
        for (int i = 0; i < rounds; ++i) leak->query(texts);
        allowed = resources::Measure().handles - b.handles;
        if (allowed)
            note = "; " + std::to_string(allowed) + " handles are kept by " + std::to_string(rounds) +
                   " direct calls of " + leak->api + " too (Wine's installer)";
    }
    resources::Counts expected = before;
    expected.handles += allowed;
    if (!(expected == after))
        return {Outcome::fail, std::to_string(rounds) + " calls " + what + ": " + before.Show() + " before, " +
                                   after.Show() + " after" + note};
    return {Outcome::pass, std::to_string(rounds) + " calls " + what + ": " + before.Show() + " before, " +
                               after.Show() + " after" + note};
}

}  // namespace runner
