// Machine changes run as deferred actions: inside the installation script, as
// the system, where Windows lets an action read only CustomActionData,
// ProductCode and UserSID, write no property and reach nobody.
//
// Every scenario of an entry that a package runs deferred runs again as a
// deferred action, the properties it reads handed over in its data: it must
// do the same job, ask nobody and write no property. Then the data itself:
// given, it wins over the installation's properties (what Wine hands a
// deferred action as well); missing, malformed or too long, nothing changes;
// another action's data left behind leaves an immediate action as it was.
#include "platform/files.h"
#include "scenarios/scenario.h"

namespace scn {

namespace {

const char kWineReadsEverything[] = "Wine hands a deferred action every property";

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        out.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

const std::string* Staged(const Machine& m, const std::string& name) {
    for (const Property& p : m.properties) {
        if (p.name == name) return &p.value;
    }
    return nullptr;
}

// The scenario as a deferred action: the properties its data carries move
// into the data (a property the scenario leaves unset is left out of it, which
// the entry takes as no value, as it takes the unset property). It asks
// nobody and every property stays as staged.
Scenario AsDeferred(const Scenario& s, const EntryInfo& e) {
    Scenario d = s;
    d.name = "deferred_" + s.name;
    d.machine.deferred = true;
    std::vector<std::string> fields = Split(e.data);
    if (!fields.empty()) {
        std::string data = e.name;
        for (const std::string& f : fields) {
            if (const std::string* v = Staged(s.machine, f)) data += "*" + f + "=" + *v;
        }
        std::vector<Property> kept;
        for (const Property& p : d.machine.properties) {
            bool carried = false;
            for (const std::string& f : fields) carried = carried || p.name == f;
            if (!carried) kept.push_back(p);
        }
        kept.push_back({"CustomActionData", data});
        d.machine.properties = kept;
    }
    d.expect.message_boxes.clear();
    for (Property& p : d.expect.properties) {
        const std::string* v = Staged(s.machine, p.name);
        p.value = v != nullptr ? *v : "";
    }
    return d;
}

// One entry that reads its data: its machine, the properties it reads, a
// second set of them that leads elsewhere, and what it leaves when it did its
// job and when it did nothing.
struct DataEntry {
    const char* name;
    const char* entry;
    Machine machine;
    std::vector<Property> reads;
    std::vector<Property> elsewhere;
    Expect done;
    Expect untouched;
};

std::string Data(const char* entry_name, const std::vector<Property>& fields) {
    std::string data = entry_name;
    for (const Property& p : fields) data += "*" + p.name + "=" + p.value;
    return data;
}

Scenario Case(const DataEntry& d, const std::string& name, bool deferred, std::vector<Property> properties,
              const Expect& expect, std::string wine_skip = "") {
    Scenario s{"deferred_" + std::string(d.name) + "_" + name, d.machine, Call{d.entry, {}}, expect,
               std::move(wine_skip)};
    s.machine.deferred = deferred;
    s.machine.properties = std::move(properties);
    return s;
}

std::vector<Property> With(std::vector<Property> properties, const std::string& data) {
    properties.push_back({"CustomActionData", data});
    return properties;
}

std::vector<DataEntry> DataEntries() {
    const std::string stage = kStageRoot;
    std::vector<DataEntry> out;
    {
        const std::string product = stage + "Deferred\\Product\\";
        const std::string other = stage + "Deferred\\Other\\";
        DataEntry d{"projects", "_HideProjectDirectories@4", {}, {{"INSTALLDIR", product}}, {{"INSTALLDIR", other}}};
        d.machine.files = {{product + "Projects\\Alpha\\"}, {other + "Projects\\Beta\\"}};
        d.done.files = {{product + "Projects\\Alpha\\", plat::kAttrDirectory | plat::kAttrHidden},
                        {other + "Projects\\Beta\\", plat::kAttrDirectory}};
        d.untouched.files = {{product + "Projects\\Alpha\\", plat::kAttrDirectory},
                             {other + "Projects\\Beta\\", plat::kAttrDirectory}};
        out.push_back(d);
    }
    {
        const std::string presvia = stage + "Deferred\\Presvia\\";
        const std::string other = stage + "Deferred\\Other\\";
        const std::string package = presvia + "Bin\\inst\\PVBin.msi";
        const std::string decoy = other + "Bin\\inst\\PVBin.msi";
        DataEntry d{"cached_package", "_RemoveBinFile@4", {}, {{"INSTALLDIR", presvia}}, {{"INSTALLDIR", other}}};
        const uint32_t read_only = plat::kAttrReadOnly | plat::kAttrArchive;
        d.machine.files = {{package, "", "", read_only}, {decoy}};
        d.done.files = {{package, plat::kInvalidAttributes}, {decoy, plat::kAttrArchive}};
        d.done.properties = {{"QKPVBinExists", ""}};
        d.untouched.files = {{package, read_only}, {decoy, plat::kAttrArchive}};
        d.untouched.properties = {{"QKPVBinExists", ""}};
        out.push_back(d);
    }
    {
        const std::string shell = "PowerPoint.Show.12\\shell";
        const std::string folder = "C:\\Program Files\\Quenrow\\Marquel\\";
        const std::string open = "\"" + folder + "Bin\\Launcher.exe\" /lh<exe=Marquel.exe> /lh<ver=1.0.0> /lh<cls=" +
                                 cat::kWindowClassName[cat::WC_MARQUEL] + "> \"/lh<path=" + folder + "Bin\\>\" \"%1\"";
        DataEntry d{"shell_verbs",
                    "_PowerPointShellExtInstall@4",
                    {},
                    {{"INSTALLDIR", folder}, {"ProductVersion", "1.0.0"}},
                    {{"INSTALLDIR", "C:\\Elsewhere\\"}, {"ProductVersion", "9.9.9"}}};
        d.machine.keys = {{HKCR, shell}};
        d.done.values = {TextAfter(HKCR, shell + "\\Open with Marquel\\command", "", open),
                         TextAfter(HKCR, shell + "\\Run in Marquel\\command", "", open + " /autopresent")};
        d.untouched.keys = {{HKCR, shell + "\\Open with Marquel", false}, {HKCR, shell + "\\Run in Marquel", false}};
        out.push_back(d);
    }
    {
        const std::string apps = "SOFTWARE\\Wise Solutions\\WiseUpdate\\Apps\\";
        DataEntry d{"last_check",
                    "_SetWiseUpdateLastCheck@4",
                    {},
                    {{"QKAPPLICATION", "CLA_MARQUEL"}},
                    {{"QKAPPLICATION", "CLA_ZOLVIK"}}};
        d.machine.keys = {{HKLM, apps + "Marquel"}, {HKLM, apps + "Zolvik"}};
        d.done.values = {ClockAfter(HKLM, apps + "Marquel", "LastCheck"),
                         AbsentAfter(HKLM, apps + "Zolvik", "LastCheck")};
        d.untouched.values = {AbsentAfter(HKLM, apps + "Marquel", "LastCheck"),
                              AbsentAfter(HKLM, apps + "Zolvik", "LastCheck")};
        out.push_back(d);
    }
    return out;
}

}  // namespace

std::vector<Scenario> DeferredScenarios() {
    std::vector<Scenario> s;

    // Every scenario of every entry a package runs deferred, as that action.
    for (auto table : {&HideFolderScenarios, &CleanupScenarios, &ShellVerbScenarios, &UpdateClientScenarios}) {
        for (const Scenario& original : table()) {
            const EntryInfo* e = FindEntry(original.call.entry);
            if (e != nullptr && e->deferred) s.push_back(AsDeferred(original, *e));
        }
    }

    for (const DataEntry& d : DataEntries()) {
        const std::string data = Data(FindEntry(d.entry)->name, d.reads);
        const Property& first = d.reads.front();

        // The data decides, not the installation's properties, which here lead
        // elsewhere (as Wine would hand them over).
        s.push_back(Case(d, "data_over_properties", true, With(d.elsewhere, data), d.done));
        // Without its data a deferred action reads nothing, whatever the
        // installation holds.
        s.push_back(Case(d, "no_data", true, d.reads, d.untouched, kWineReadsEverything));

        // Data that names the entry but is not exactly its fields, each once,
        // within its capacity: no value, even where the properties could be read.
        const std::string name = FindEntry(d.entry)->name;
        struct Bad {
            const char* what;
            std::string data;
        };
        std::vector<Bad> bad = {
            {"field_missing", name},
            {"field_unknown", data + "*QKOTHER=1"},
            {"field_repeated", data + "*" + first.name + "=" + first.value},
            {"field_without_value", data + "*" + first.name},
            {"field_without_name", data + "*=" + first.value},
            {"separator_at_the_end", data + "*"},
            {"too_long", data + std::string(ROV_DATA_CAPACITY + 1 - data.size(), ' ')},
        };
        if (d.reads.size() > 1) bad[0].data = Data(name.c_str(), {d.reads.begin(), d.reads.end() - 1});
        for (const Bad& b : bad) {
            s.push_back(Case(d, std::string("data_") + b.what, true, With(d.reads, b.data), d.untouched));
        }
        // An immediate action that sees another action's data (Wine leaves the
        // last deferred action's data to later ones) reads the installation.
        s.push_back(Case(d, "immediate_with_data_of_another_action", false,
                         With(d.reads, Data("PowerPointShellExtUninstall", d.elsewhere)), d.done));
    }
    return s;
}

}  // namespace scn
