// A machine without the installer, version or Internet library: entries that
// need one take the path of that Windows call failing. Each case is a shared
// scenario whose finding depends on the library, run without it.
#include <gtest/gtest.h>

#include <algorithm>

#include "native/scenario_on_sim.h"

namespace {

const scn::Scenario& Shared(const std::string& name) {
    static const std::vector<scn::Scenario> all = scn::AllScenarios();
    const scn::Scenario* s = scn::FindScenario(all, name);
    if (s == nullptr) throw std::runtime_error("no shared scenario " + name);
    return *s;
}

struct Case {
    const char* scenario;
    const char* missing;
    int32_t result;                    // of a plain entry; a custom action gives 0
    std::vector<scn::Property> after;  // "" is unset
};

TEST(MissingLibrary, EntriesTakeTheFailedCallsPath) {
    const Case cases[] = {
        // Without the installer a custom action reads and writes nothing, and a
        // product is not known to be installed.
        {"product_marquel", "msi.dll", 0, {{"QK_INSTALLED", ""}}},
        {"marquel_a", "msi.dll", 0, {}},
        {"feature_local", "msi.dll", 0, {}},
        {"app_version_1_6", "msi.dll", 0, {{"QKInstallDir", ""}, {"QKPVVersion6Plus", ""}}},
        // Without the version library no program's version is read.
        {"pv2_wse_2_0_1573", "version.dll", 0, {}},
        {"dx9c_revision_903", "version.dll", 0, {{"QKDirectX", ""}}},
        // Without the Internet library there is no connection; with no handle of
        // its own the connecting entry leaves the property alone.
        {"internet_check_site_answers", "wininet.dll", 0, {{"QKINTERNET", "0"}}},
        {"internet_connect_site_answers", "wininet.dll", 0, {{"QKINTERNET", "stale"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario) + " without " + c.missing);
        const scn::Scenario& s = Shared(c.scenario);
        sim::Machine m;
        native::Stage(s.machine, m);
        m.libraries.erase(c.missing);
        const char* text = nullptr;
        EXPECT_EQ(native::Invoke(s.call, m, &text), c.result);
        for (const scn::Property& p : c.after) EXPECT_EQ(m.property(p.name), p.value) << p.name;
        // Looked for once, not once per operation.
        EXPECT_EQ(std::count(m.library_loads.begin(), m.library_loads.end(), c.missing), 1);
        EXPECT_EQ(m.open_handles(), 0);
    }
}

// The library is bound for the call and released as the export returns, so a
// second call binds it afresh.
TEST(MissingLibrary, EachCallBindsAfresh) {
    const scn::Scenario& s = Shared("product_marquel");
    sim::Machine m;
    native::Stage(s.machine, m);
    native::Invoke(s.call, m);
    EXPECT_EQ(m.open_libraries, 0);
    native::Invoke(s.call, m);
    EXPECT_EQ(m.library_loads, (std::vector<std::string>{"msi.dll", "msi.dll"}));
    EXPECT_EQ(m.property("QK_INSTALLED"), "1");
}

// Calls that left without their end: an exception their host caught (raised
// inside a bound library's function here, as a plain entry handed a bad
// pointer raises one), or the end of their thread, whose id a new thread is
// then given, its calls starting deeper than the old thread's did. Those
// records are on no stack any more: each of the next five calls on the thread
// finds what one call finds, and what the calls that left had bound is
// released.
TEST(CallBindings, CallsThatNeverEndedLeaveNoRecordBehind) {
    struct Case {
        const char* what;
        int left;         // calls that leave by an exception
        bool new_thread;  // then the thread ends and its id is given again
    };
    const Case cases[] = {
        {"one call left", 1, false},
        {"four calls left, as many as a thread's calls nest", 4, false},
        {"a new thread with the same id", 4, true},
    };
    const scn::Scenario& s = Shared("product_marquel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine m;
        native::Stage(s.machine, m);
        bool raise = false;
        m.inside_library = [&](sim::Machine&, const std::string&) {
            if (!raise) return;
            raise = false;
            throw sim::StructuredException{0xC0000005};
        };
        for (int i = 0; i < c.left; ++i) {
            raise = true;
            EXPECT_THROW(native::Invoke(s.call, m), sim::StructuredException);
        }
        if (c.new_thread) {
            m.stack_base = 0x00090000;
            m.stack_point = 0x0008F000;
        }
        for (int call = 0; call < 5; ++call) {
            m.properties.erase("QK_INSTALLED");
            EXPECT_EQ(native::Invoke(s.call, m), 0) << "call " << call;
            EXPECT_EQ(m.property("QK_INSTALLED"), "1") << "call " << call;
        }
        EXPECT_EQ(m.open_libraries, 0);
        EXPECT_EQ(m.library_releases.size(), m.library_loads.size());
    }
}

// Each thread's call gives its slot back as it ends: one call on each of more
// distinct threads than there are slots, one after another, and the last one
// still binds its library, as does every one before it. A slot kept past its
// call would leave a thread past the slots' number with nothing bound, and
// its installer calls failing without a word.
TEST(CallBindings, EachThreadsEndedCallFreesItsSlot) {
    const scn::Scenario& s = Shared("product_marquel");
    sim::Machine m;
    native::Stage(s.machine, m);
    for (int thread = 1; thread <= plat::kThreadSlots + 1; ++thread) {
        SCOPED_TRACE("thread " + std::to_string(thread));
        m.thread_id = 0x1000 + 4 * static_cast<uint32_t>(thread);
        m.stack_base = 0x00130000 + 0x00100000 * static_cast<uintptr_t>(thread);
        m.stack_point = m.stack_base - 0x1000;
        m.properties.erase("QK_INSTALLED");
        EXPECT_EQ(native::Invoke(s.call, m), 0);
        ASSERT_EQ(m.property("QK_INSTALLED"), "1");
    }
    EXPECT_EQ(m.open_libraries, 0);
}

}  // namespace

namespace {

// A second export runs from inside a function of a library the first call
// bound (as a host's callback could, on the same thread): the first call keeps
// its library to the end and finds what it finds alone, and every library each
// call bound is released once, by that call.
TEST(CallBindings, AnExportInsideABoundLibraryLeavesTheOuterCallsBinding) {
    struct Case {
        const char* outer;
        const char* inner;
        const char* inside;  // the outer call's library function the inner call runs from
    };
    const Case cases[] = {
        {"product_marquel", "marquel_a", "MsiGetPropertyA"},          // the same library
        {"product_marquel", "dx9c_revision_903", "MsiGetPropertyA"},  // the same and another
        {"dx9c_revision_903", "product_marquel", "GetFileVersionInfoSizeA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inner) + " inside " + c.outer + "'s " + c.inside);
        const scn::Scenario& outer = Shared(c.outer);
        const scn::Scenario& inner = Shared(c.inner);
        sim::Machine m;
        native::Stage(outer.machine, m);
        native::Stage(inner.machine, m);
        bool ran = false;
        int32_t inner_result = -1;
        m.inside_library = [&](sim::Machine& machine, const std::string& function) {
            if (ran || function != c.inside) return;
            ran = true;
            inner_result = native::Invoke(inner.call, machine);
        };
        EXPECT_EQ(native::Invoke(outer.call, m), outer.expect.result.value_or(0));
        ASSERT_TRUE(ran);
        EXPECT_EQ(inner_result, inner.expect.result.value_or(0));
        for (const scn::Property& p : outer.expect.properties) EXPECT_EQ(m.property(p.name), p.value) << p.name;
        for (const scn::Property& p : inner.expect.properties) EXPECT_EQ(m.property(p.name), p.value) << p.name;
        EXPECT_EQ(m.unloaded_calls, std::vector<std::string>{});
        std::vector<std::string> loads = m.library_loads, releases = m.library_releases;
        std::sort(loads.begin(), loads.end());
        std::sort(releases.begin(), releases.end());
        EXPECT_EQ(releases, loads);
        EXPECT_EQ(m.open_libraries, 0);
    }
}

}  // namespace
