// The five entries that change files as the system, below a product folder a
// standard user can write (one made directly below the drive root, or made by
// the user before the installation): a link the user plants there, before the
// call or between any two of its file calls, must not carry a change onto the
// system files it leads to. A link an administrator made is passed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/catalogue.h"
#include "frame/entries.h"
#include "platform/files.h"
#include "sim/machine.h"

namespace {

using Owner = sim::FileNode::Owner;

const uint32_t kDir = plat::kAttrDirectory;

const std::string kProduct = "C:\\Prod";          // the product folder, the user's to change
const std::string kDecoy = "C:\\Windows\\Decoy";  // system files, laid out as below the product folder
const std::string kMoved = "C:\\Data\\Prod";      // where an administrator's junction leads

// One entry: the parts from the product folder to what it changes, how the
// machine names the product folder to it, and whether the change was made.
struct Target {
    const char* entry;
    std::vector<std::string> way;
    bool file;
    uint32_t attributes;  // of the target before the call
    std::function<void(sim::Machine&, const std::string& folder)> name_folder;
    std::function<void(sim::Machine&)> call;
    // The target after the call (nullptr: gone), the machine's clock at the call.
    std::function<bool(const sim::FileNode*, uint64_t now)> changed;
};

std::vector<std::string> Split(const std::string& relative) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : relative) {
        if (c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

std::vector<Target> Targets() {
    std::vector<std::string> profile = {"Bin", "NewUserProfiles"};
    for (const std::string& part : Split(cat::kProfileFile[0])) profile.push_back(part);
    auto hidden = [](const sim::FileNode* n, uint64_t) { return n != nullptr && (n->attributes & plat::kAttrHidden); };
    return {
        {"_HideProjectDirectories@4",
         {"Projects", "Alpha"},
         false,
         kDir | plat::kAttrReadOnly,
         [](sim::Machine& m, const std::string& folder) { m.property("INSTALLDIR", folder + "\\"); },
         [](sim::Machine& m) { HideProjectDirectories(m.session()); },
         [](const sim::FileNode* n, uint64_t) { return n != nullptr && n->attributes == (kDir | plat::kAttrHidden); }},
        {"_HidePVElementsDirectories@4",
         {"Content", "Pictures", "Pop Ups", "Pop Up Elements"},
         false,
         kDir,
         [](sim::Machine& m, const std::string& folder) {
             m.text_value(plat::RegRoot::LocalMachine, cat::kZolvikKey, "InstallDir", folder + "\\");
         },
         [](sim::Machine& m) { HidePVElementsDirectories(m.session()); },
         hidden},
        {"_HideElementDirectories@4",
         {"Content", "Virtual Sets", cat::kVirtualSet[0], "Elements"},
         false,
         kDir,
         [](sim::Machine& m, const std::string& folder) {
             m.property("ProductCode", cat::kProductCode[cat::VX_K1]);
             m.text_value(plat::RegRoot::LocalMachine, cat::kVantyxKeyKey, "InstallDir", folder + "\\");
         },
         [](sim::Machine& m) { HideElementDirectories(m.session()); },
         hidden},
        {"_ModifyFileTime@4", profile, true, plat::kAttrArchive | plat::kAttrReadOnly,
         [](sim::Machine& m, const std::string& folder) {
             m.text_value(plat::RegRoot::LocalMachine, cat::kPresviaKey, "InstallDir", folder);
         },
         [](sim::Machine& m) { ModifyFileTime(m.session()); },
         [](const sim::FileNode* n, uint64_t now) {
             return n != nullptr && n->write_time == now && n->attributes == plat::kAttrNormal;
         }},
        {"_RemoveBinFile@4",
         {"Bin", "inst", "PVBin.msi"},
         true,
         plat::kAttrArchive | plat::kAttrReadOnly,
         [](sim::Machine& m, const std::string& folder) { m.property("INSTALLDIR", folder + "\\"); },
         [](sim::Machine& m) { RemoveBinFile(m.session()); },
         [](const sim::FileNode* n, uint64_t) { return n == nullptr; }},
    };
}

// The path of the first `parts` parts of the way below folder.
std::string Along(const std::string& folder, const Target& t, size_t parts) {
    std::string path = folder;
    for (size_t i = 0; i < parts; ++i) path += "\\" + t.way[i];
    return path;
}

// The way laid out below folder, the target at its end, with the target's
// attributes or (for the system's own files, which the system may write and
// delete) plain ones; made before the clock moves on, so a fresh stamp shows.
void Lay(sim::Machine& m, const std::string& folder, const Target& t, bool plain = false) {
    const std::string target = Along(folder, t, t.way.size());
    if (t.file) {
        m.file(target, plain ? plat::kAttrArchive : t.attributes);
    } else {
        m.folder(target, plain ? kDir : t.attributes);
    }
}

using Seen = std::map<std::string, std::pair<uint32_t, uint64_t>>;

// Everything below folder, by path: attributes and last-write time.
Seen Snapshot(const sim::Machine& m, const std::string& folder) {
    Seen seen;
    std::function<void(const sim::FileNode&, const std::string&)> visit = [&](const sim::FileNode& n,
                                                                              const std::string& path) {
        seen[path] = {n.attributes, n.write_time};
        for (const auto& child : n.children) visit(*child, path + "\\" + child->name);
    };
    if (const sim::FileNode* root = m.stored_file(folder)) visit(*root, folder);
    return seen;
}

// The first path whose entry changed, came or went between two snapshots; "".
std::string FirstChange(const Seen& before, const Seen& after) {
    for (const auto& b : before) {
        auto a = after.find(b.first);
        if (a == after.end() || a->second != b.second) return b.first;
    }
    for (const auto& a : after) {
        if (before.count(a.first) == 0) return a.first;
    }
    return "";
}

// A machine with the product's way laid out, and the same way among the
// system files; the clock moved on since they were made.
void Stage(sim::Machine& m, const Target& t) {
    Lay(m, kProduct, t);
    Lay(m, kDecoy, t, true);
    t.name_folder(m, kProduct);
    m.clock += 1000;
}

// A user's link at the part `at` of the way (0: the product folder itself)
// into the same place among the system files: a junction for a folder, a
// symbolic link for a file. False when what is there is held.
bool PlantUsersLink(sim::Machine& m, const Target& t, size_t at) {
    bool file = t.file && at == t.way.size();
    return m.reparse_point(Along(kProduct, t, at), Along(kDecoy, t, at), file, !file);
}

// The file calls of a call on a machine without links, counted through the
// hook every file call goes through.
int StepsOf(const Target& t) {
    sim::Machine m;
    Stage(m, t);
    int steps = 0;
    m.before_open = [&](sim::Machine&, const std::string&) { ++steps; };
    t.call(m);
    return steps;
}

// Planted before the call, at the product folder and at each part below it:
// the system files stay as they were.
TEST(SystemChanges, AUsersLinkPlantedBeforeTheCallLeadsNowhere) {
    for (const Target& t : Targets()) {
        for (size_t at = 0; at <= t.way.size(); ++at) {
            sim::Machine m;
            Stage(m, t);
            const auto before = Snapshot(m, kDecoy);
            ASSERT_TRUE(PlantUsersLink(m, t, at));
            t.call(m);
            EXPECT_EQ(FirstChange(before, Snapshot(m, kDecoy)), "")
                << t.entry << ": link at " << Along(kProduct, t, at);
            EXPECT_EQ(m.open_handles(), 0) << t.entry;
        }
    }
}

// Planted between any two file calls, at any part: the system files stay as
// they were, and where the link could not be planted (the part was held) or
// came after the change, the change was made where it belongs.
TEST(SystemChanges, AUsersLinkSwappedInBetweenTwoStepsLeadsNowhere) {
    for (const Target& t : Targets()) {
        const int steps = StepsOf(t);
        ASSERT_GT(steps, 0) << t.entry;
        for (int step = 1; step <= steps; ++step) {
            for (size_t at = 0; at <= t.way.size(); ++at) {
                sim::Machine m;
                Stage(m, t);
                const auto before = Snapshot(m, kDecoy);
                const uint64_t now = m.clock;
                int seen = 0;
                bool planted = false;
                m.before_open = [&](sim::Machine& machine, const std::string&) {
                    if (++seen == step) planted = PlantUsersLink(machine, t, at);
                };
                t.call(m);
                const std::string where = std::string(t.entry) + ": link at " + Along(kProduct, t, at) +
                                          " before step " + std::to_string(step);
                EXPECT_EQ(FirstChange(before, Snapshot(m, kDecoy)), "") << where;
                if (!planted) {
                    EXPECT_TRUE(t.changed(m.stored_file(Along(kProduct, t, t.way.size())), now)) << where;
                }
                EXPECT_EQ(m.open_handles(), 0) << where;
            }
        }
    }
}

// A junction an administrator made, at the product folder or at any folder
// on the way, is passed: the change lands where it leads.
TEST(SystemChanges, AnAdministratorsJunctionOnTheWayIsPassed) {
    for (const Target& t : Targets()) {
        for (Owner owner : {Owner::System, Owner::Administrators, Owner::TrustedInstaller}) {
            for (size_t at = 0; at < t.way.size(); ++at) {
                sim::Machine m;
                Lay(m, kMoved, t);
                t.name_folder(m, kProduct);
                m.clock += 1000;
                ASSERT_TRUE(m.reparse_point(Along(kProduct, t, at), Along(kMoved, t, at), false, true, owner));
                t.call(m);
                EXPECT_TRUE(t.changed(m.stored_file(Along(kMoved, t, t.way.size())), m.clock))
                    << t.entry << ": junction at " << Along(kProduct, t, at);
                EXPECT_EQ(m.open_handles(), 0) << t.entry;
            }
        }
    }
}

// Without any link the change is made, on the target alone: the folders on
// the way (a listing's "." and "..") and the system files stay as they were.
TEST(SystemChanges, WithoutLinksTheTargetAloneChanges) {
    for (const Target& t : Targets()) {
        sim::Machine m;
        Stage(m, t);
        const auto before = Snapshot(m, kDecoy);
        const std::string target = Along(kProduct, t, t.way.size());
        auto way = Snapshot(m, "C:");
        way.erase(target);
        t.call(m);
        EXPECT_TRUE(t.changed(m.stored_file(target), m.clock)) << t.entry;
        auto after = Snapshot(m, "C:");
        after.erase(target);
        EXPECT_EQ(FirstChange(way, after), "") << t.entry;
        EXPECT_EQ(FirstChange(before, Snapshot(m, kDecoy)), "") << t.entry;
        EXPECT_EQ(m.open_handles(), 0) << t.entry;
    }
}

// Win32 takes "." and ".." out of a path by its text: the machine does too.
TEST(SimulatedFiles, DotPartsOfAPathAreResolvedByText) {
    sim::Machine m;
    m.folder("C:\\A\\B").file("C:\\A\\x.txt");
    EXPECT_EQ(m.find_file("C:\\A\\B\\..\\x.txt"), m.stored_file("C:\\A\\x.txt"));
    EXPECT_EQ(m.find_file("C:\\A\\.\\B\\."), m.stored_file("C:\\A\\B"));
    EXPECT_EQ(m.find_file("C:\\..\\..\\A"), m.stored_file("C:\\A"));
    m.stored_file("C:\\A")->attributes = kDir | plat::kAttrHidden;
    EXPECT_EQ(plat::GetAttributes("C:\\A\\B\\.."), kDir | plat::kAttrHidden);
}

}  // namespace
