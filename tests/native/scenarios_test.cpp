// Every shared scenario against the simulated machine: the result, the final
// properties, and no handle, search, memory block or library left open; each
// system library bound at most once in the call; and the same findings on a
// machine that lacks every optional library the entry does not use.
#include <gtest/gtest.h>

#include <algorithm>

#include "native/scenario_on_sim.h"
#include "platform/bound_libraries.h"
#include "platform/clock.h"

namespace {

// The simulated clock's seconds since 1970 as a stored REG_DWORD.
std::string ClockSeconds(const sim::Machine& m) {
    uint32_t seconds = static_cast<uint32_t>((m.clock - plat::kFileTimeOf1970) / plat::kFileTimePerSecond);
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((seconds >> (8 * i)) & 0xFF);
    return bytes;
}

// Runs the scenario on its machine without the libraries named in missing and
// checks every expectation; the libraries the call loaded land in *loaded.
void RunAndCheck(const scn::Scenario& s, const std::vector<std::string>& missing, std::vector<std::string>* loaded) {
    sim::Machine m;
    native::Stage(s.machine, m);
    for (const std::string& name : missing) m.libraries.erase(name);

    const scn::EntryInfo* info = scn::FindEntry(s.call.entry);
    ASSERT_NE(info, nullptr) << s.call.entry;
    const char* text = nullptr;
    int32_t result = native::Invoke(s.call, m, &text);

    if (rov::IsCustomAction(*info)) {
        EXPECT_EQ(result, 0) << "a custom action always returns success";
    } else if (s.expect.result) {
        bool narrow = rov::HasNarrowResult(*info);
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
    for (const auto& k : s.expect.keys) {
        EXPECT_EQ(m.find_key(k.root, k.path) != nullptr, k.exists) << "key " << k.path;
    }
    for (const auto& v : s.expect.values) {
        sim::RegKeyNode* key = m.find_key(v.root, v.key);
        const sim::RegValue* found = nullptr;
        if (key != nullptr) {
            auto it = key->values.find(v.name);
            if (it != key->values.end()) found = &it->second;
        }
        if (!v.type) {
            EXPECT_EQ(found, nullptr) << "value " << v.key << "\\" << v.name << " must be absent";
        } else if (found == nullptr) {
            ADD_FAILURE() << "value " << v.key << "\\" << v.name << " is missing";
        } else {
            EXPECT_EQ(found->type, *v.type) << "type of " << v.key << "\\" << v.name;
            std::string bytes = v.clock_seconds ? ClockSeconds(m) : v.bytes;
            EXPECT_EQ(found->data, bytes) << "bytes of " << v.key << "\\" << v.name;
        }
    }
    for (const auto& f : s.expect.files) {
        const sim::FileNode* node = m.stored_file(f.path);
        EXPECT_EQ(node == nullptr ? plat::kInvalidAttributes : node->attributes, f.attributes)
            << "attributes of " << f.path;
        if (node == nullptr || !f.stamped) continue;
        const uint64_t staged = m.clock - native::kStagedAge;
        EXPECT_EQ(node->write_time, *f.stamped ? m.clock : staged) << "last-write time of " << f.path;
        EXPECT_EQ(node->creation_time, staged) << "creation time of " << f.path;
    }
    // An entry opened by its path below one opened by its path before is
    // looked up again from the top, through whatever the folders on the way
    // have become since; below the first, each is opened inside the folder held.
    const std::vector<std::string>& opened = m.entries_opened_by_path;
    for (size_t i = 0; i < opened.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            const size_t n = opened[j].size();
            EXPECT_FALSE(opened[i].size() > n && opened[i][n] == '\\' &&
                         sim::Upper(opened[i].substr(0, n)) == sim::Upper(opened[j]))
                << opened[i] << " opened by its path below " << opened[j];
        }
    }
    ASSERT_EQ(m.shell_calls.size(), s.expect.shell_calls.size()) << "shell calls";
    for (size_t i = 0; i < m.shell_calls.size(); ++i) {
        const sim::ShellCall& got = m.shell_calls[i];
        const scn::ShellCall& want = s.expect.shell_calls[i];
        EXPECT_EQ(got.verb, want.verb);
        EXPECT_EQ(got.file, want.file);
        EXPECT_EQ(got.parameters, want.parameters);
        EXPECT_EQ(got.directory, want.directory);
        EXPECT_EQ(got.show, want.show);
    }
    ASSERT_EQ(m.message_boxes.size(), s.expect.message_boxes.size()) << "message boxes";
    for (size_t i = 0; i < m.message_boxes.size(); ++i) {
        EXPECT_EQ(m.message_boxes[i].text, s.expect.message_boxes[i].text);
        EXPECT_EQ(m.message_boxes[i].caption, s.expect.message_boxes[i].caption);
        EXPECT_EQ(m.message_boxes[i].type, s.expect.message_boxes[i].type);
    }
    // A deferred action cannot write a property: an entry that tries relies on
    // what would never happen.
    EXPECT_TRUE(m.refused_property_writes.empty())
        << "wrote " << m.refused_property_writes.front() << " in a deferred action";
    for (const auto& w : s.expect.windows) {
        EXPECT_EQ(m.window_open(w.window), w.open) << "window " << w.window << " open";
        EXPECT_EQ(m.windows.at(w.window).close_requests, w.close_requests) << "close requests to window " << w.window;
    }
    if (s.expect.sleeps) {
        EXPECT_EQ(m.sleeps, *s.expect.sleeps) << "pauses";
    }
    if (s.expect.window_lookups) {
        EXPECT_EQ(static_cast<int>(m.window_lookups.size()), *s.expect.window_lookups) << "window look-ups";
    }
    EXPECT_EQ(m.open_handles(), 0) << "keys " << m.open_keys << ", searches " << m.open_searches << ", blocks "
                                   << m.live_blocks << ", snapshots " << m.open_snapshots << ", libraries "
                                   << m.open_libraries;
    for (const char* library : plat::kBoundLibraryFiles) {
        EXPECT_LE(std::count(m.library_loads.begin(), m.library_loads.end(), library), 1)
            << library << " loaded more than once in one call";
    }
    if (loaded != nullptr) *loaded = m.library_loads;
}

class Scenario : public ::testing::TestWithParam<scn::Scenario> {};

TEST_P(Scenario, GivesItsFindingsAndReleasesEverything) { RunAndCheck(GetParam(), {}, nullptr); }

// A machine without the installer, version or Internet library still loads the
// library: an entry that does not use the missing ones finds the same.
TEST_P(Scenario, NeedsNoLibraryItDoesNotLoad) {
    std::vector<std::string> loaded;
    RunAndCheck(GetParam(), {}, &loaded);
    std::vector<std::string> unused;
    for (const char* library : plat::kBoundLibraryFiles) {
        if (std::find(loaded.begin(), loaded.end(), library) == loaded.end()) unused.push_back(library);
    }
    if (unused.empty() || HasFailure()) return;
    SCOPED_TRACE("without the libraries it did not load");
    RunAndCheck(GetParam(), unused, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Shared, Scenario, ::testing::ValuesIn(scn::AllScenarios()),
                         [](const ::testing::TestParamInfo<scn::Scenario>& info) { return info.param.name; });

}  // namespace
