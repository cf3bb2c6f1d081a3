// A machine without the installer, version or Internet library: entries that
// need one take the path of that Windows call failing. Each case is a shared
// scenario whose finding depends on the library, run without it.
#include <gtest/gtest.h>

#include <algorithm>

#include "native/scenario_runner.h"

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
    int32_t result;                   // of a plain entry; a custom action gives 0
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

}  // namespace
