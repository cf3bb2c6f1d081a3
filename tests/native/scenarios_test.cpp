// Every shared scenario against the simulated machine: the result, the final
// properties, and no handle, search or memory block left open.
#include <gtest/gtest.h>

#include "native/scenario_runner.h"

namespace {

std::vector<scn::Scenario> AllScenarios() {
    std::vector<scn::Scenario> all;
    for (auto table : scn::AllScenarioTables()) {
        for (auto& s : table()) all.push_back(std::move(s));
    }
    return all;
}

class Scenario : public ::testing::TestWithParam<scn::Scenario> {};

TEST_P(Scenario, GivesItsFindingsAndReleasesEverything) {
    const scn::Scenario& s = GetParam();
    sim::Machine m;
    native::Stage(s.machine, m);

    const scn::EntryInfo* info = scn::FindEntry(s.call.entry);
    ASSERT_NE(info, nullptr) << s.call.entry;
    const char* text = nullptr;
    int32_t result = native::Invoke(s.call, m, &text);

    if (std::string(info->kind) == "CA") {
        EXPECT_EQ(result, 0) << "a custom action always returns success";
    } else if (s.expect.result) {
        bool narrow = std::string(info->kind).rfind("I16", 0) == 0;
        EXPECT_EQ(narrow ? static_cast<int16_t>(result) : result, *s.expect.result);
    }
    if (s.expect.null_text) {
        EXPECT_EQ(text, nullptr);
    }
    if (s.expect.text) {
        ASSERT_NE(text, nullptr) << "a text result was expected";
        EXPECT_EQ(std::string(text), *s.expect.text);
    }
    for (const auto& p : s.expect.properties) {
        EXPECT_EQ(m.property(p.name), p.value) << "property " << p.name;
    }
    EXPECT_EQ(m.open_handles(), 0) << "keys " << m.open_keys << ", searches " << m.open_searches << ", blocks "
                                   << m.live_blocks;
}

INSTANTIATE_TEST_SUITE_P(Shared, Scenario, ::testing::ValuesIn(AllScenarios()),
                         [](const ::testing::TestParamInfo<scn::Scenario>& info) { return info.param.name; });

}  // namespace
