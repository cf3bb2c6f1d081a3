// Content folders made hidden: project folders, Zolvik's pop-up elements, the
// Elements folders of the virtual sets.
#include <cctype>

#include "platform/files.h"
#include "scenarios/scenario.h"

namespace scn {

namespace {

const uint32_t kDir = plat::kAttrDirectory;
const uint32_t kHidden = plat::kAttrHidden;
const uint32_t kReadOnly = plat::kAttrReadOnly;
const uint32_t kArchive = plat::kAttrArchive;

const std::string kStage = kStageRoot;
const std::string kProduct = kStage + "Product\\";
const char kZolvikPopUps[] = "Content\\Pictures\\Pop Ups\\Pop Up Elements\\";

Scenario Hides(std::string name, Machine machine, const char* entry, std::vector<FileAfter> files,
               std::string wine_skip = "") {
    Scenario s = CA(std::move(name), std::move(machine), entry, {}, std::move(wine_skip));
    s.expect.files = std::move(files);
    return s;
}

// The Elements folder of set number `position` (1-based) below a sets folder.
std::string Elements(const std::string& sets, unsigned position, bool samples) {
    const char* sub = position <= 14 ? "KTL1 Samples\\" : position <= 26 ? "KTL2 Samples\\" : "KTL3 Samples\\";
    return sets + (samples ? sub : "") + cat::kVirtualSet[position - 1] + "\\Elements\\";
}

}  // namespace

std::vector<Scenario> HideFolderScenarios() {
    std::vector<Scenario> s;

    // Project folders: exactly hidden, whatever they had; files and deeper
    // folders untouched.
    {
        const std::string projects = kProduct + "Projects\\";
        Machine m;
        m.properties = {{"INSTALLDIR", kProduct}};
        m.files = {{projects + "Alpha\\", "", "", kDir | kReadOnly | kArchive},
                   {projects + "Beta\\"},
                   {projects + "Alpha\\Deep\\"},
                   {projects + "notes.txt"}};
        s.push_back(Hides("hide_projects", m, "_HideProjectDirectories@4",
                          {{projects + "Alpha\\", kDir | kHidden},
                           {projects + "Beta\\", kDir | kHidden},
                           {projects + "Alpha\\Deep\\", kDir},
                           {projects + "notes.txt", kArchive},
                           {projects, kDir}}));

        Machine none;
        none.properties = {{"INSTALLDIR", kProduct}};
        none.files = {{kProduct + "Other\\"}};
        s.push_back(Hides("hide_projects_no_projects_folder", none, "_HideProjectDirectories@4",
                          {{kProduct + "Other\\", kDir}}));

        Machine too_long = m;
        too_long.properties = {{"INSTALLDIR", kProduct + std::string(260, 'p') + "\\"}};
        s.push_back(Hides("hide_projects_install_dir_too_long", too_long, "_HideProjectDirectories@4",
                          {{projects + "Beta\\", kDir}}));

        // The pattern fits; a project whose path would pass the limit is left
        // alone and the walk goes on to the others.
        const std::string dir = LongFolder(kStage, 240);
        const std::string long_name(20, 'L');
        Machine long_base;
        long_base.properties = {{"INSTALLDIR", dir}};
        long_base.files = {{dir + "Projects\\" + long_name + "\\"}, {dir + "Projects\\P\\"}};
        s.push_back(Hides("hide_projects_long_install_dir", long_base, "_HideProjectDirectories@4",
                          {{dir + "Projects\\" + long_name + "\\", kDir}, {dir + "Projects\\P\\", kDir | kHidden}}));
    }

    // Zolvik's pop-up elements folder.
    {
        const std::string zolvik = kStage + "Zolvik\\";
        Machine m;
        m.values = {Text(HKLM, cat::kZolvikKey, "InstallDir", zolvik)};
        m.files = {{zolvik + kZolvikPopUps, "", "", kDir | kReadOnly}};
        s.push_back(
            Hides("hide_popups", m, "_HidePVElementsDirectories@4", {{zolvik + kZolvikPopUps, kDir | kHidden}}));

        Machine no_key;
        no_key.files = {{zolvik + kZolvikPopUps}};
        s.push_back(Hides("hide_popups_zolvik_not_installed", no_key, "_HidePVElementsDirectories@4",
                          {{zolvik + kZolvikPopUps, kDir}}));

        Machine no_folder;
        no_folder.values = m.values;
        no_folder.files = {{zolvik}};
        s.push_back(Hides("hide_popups_no_folder", no_folder, "_HidePVElementsDirectories@4", {{zolvik, kDir}}));
    }

    // Elements folders, one row per product code. Each row's machine holds
    // the first and last set of every run; in the samples layout the last
    // run shares the third run's sub-folder, and a stray "KTL4 Samples"
    // folder is never looked at.
    struct Row {
        const char* name;
        cat::Product product;
        const char* key;
        const char* value;  // the folder value the row reads
        bool samples;
        bool lower_case;
    };
    const Row rows[] = {
        {"demo", cat::VX_E1, cat::kVantyxDemoKey, "InstallDir", true, false},
        {"vantyx_key_plain", cat::VX_K1, cat::kVantyxKeyKey, "InstallDir", false, true},
        {"vantyx_key_samples", cat::VX_K2, cat::kVantyxKeyKey, "InstallDir", true, false},
        {"ktl1", cat::VX_E2, cat::kVantyxKeyKey, "KTL1Dir", false, false},
        {"ktl2", cat::VX_E3, cat::kVantyxKeyKey, "KTL2Dir", false, false},
        {"ktl3", cat::VX_E4, cat::kVantyxKeyKey, "KTL3Dir", false, false},
        {"ktl4", cat::VX_E5, cat::kVantyxKeyKey, "KTL4Dir", false, false},
    };
    const unsigned kRunEnds[] = {1, 14, 15, 26, 27, 38, 39, 50};
    for (const Row& r : rows) {
        const std::string content = kStage + "Content " + r.value + "\\";
        const std::string sets = content + "Content\\Virtual Sets\\";
        std::string code = Code(r.product);
        if (r.lower_case) {
            for (char& c : code) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        Machine m;
        m.properties = {{"ProductCode", code}};
        m.values = {Text(HKLM, r.key, r.value, content)};
        // A decoy where the other values would point.
        if (std::string(r.value) != "InstallDir")
            m.values.push_back(Text(HKLM, r.key, "InstallDir", kStage + "Decoy\\"));
        std::vector<FileAfter> after;
        for (unsigned position : kRunEnds) {
            m.files.push_back({Elements(sets, position, r.samples)});
            after.push_back({Elements(sets, position, r.samples), kDir | kHidden});
        }
        const std::string stray = sets + "KTL4 Samples\\" + cat::kVirtualSet[49] + "\\Elements\\";
        const std::string decoy = Elements(kStage + "Decoy\\Content\\Virtual Sets\\", 1, r.samples);
        m.files.push_back({stray});
        m.files.push_back({decoy});
        after.push_back({stray, kDir});
        after.push_back({decoy, kDir});
        s.push_back(Hides(std::string("hide_elements_") + r.name, m, "_HideElementDirectories@4", after));
    }

    // What an Elements entry is decides what happens to it.
    {
        const std::string content = kStage + "Vantyx\\";
        const std::string sets = content + "Content\\Virtual Sets\\";
        Machine m;
        m.properties = {{"ProductCode", Code(cat::VX_K1)}};
        m.values = {Text(HKLM, cat::kVantyxKeyKey, "InstallDir", content)};
        const std::string as_file = sets + cat::kVirtualSet[0] + "\\Elements";
        const std::string read_only = Elements(sets, 2, false);
        const std::string hidden = Elements(sets, 3, false);
        const std::string deeper = Elements(sets, 4, false) + "Sub\\";
        m.files = {{as_file}, {read_only, "", "", kDir | kReadOnly}, {hidden, "", "", kDir | kHidden}, {deeper}};
        s.push_back(Hides("hide_elements_kinds_of_entry", m, "_HideElementDirectories@4",
                          {{as_file, kArchive},
                           {read_only, kDir | kReadOnly | kHidden},
                           {hidden, kDir | kHidden},
                           {deeper, kDir},
                           {Elements(sets, 4, false), kDir | kHidden}},
                          "Wine never reports read-only on a folder"));

        // Row 4 without its own value takes the product's folder.
        Machine fallback = m;
        fallback.properties = {{"ProductCode", Code(cat::VX_E2)}};
        s.push_back(Hides("hide_elements_ktl1_falls_back_to_install_dir", fallback, "_HideElementDirectories@4",
                          {{hidden, kDir | kHidden}, {Elements(sets, 4, false), kDir | kHidden}}));

        Machine other = m;
        other.properties = {{"ProductCode", Code(cat::VX2)}};
        s.push_back(Hides("hide_elements_other_product", other, "_HideElementDirectories@4",
                          {{Elements(sets, 4, false), kDir}}));

        Machine no_key = m;
        no_key.values.clear();
        s.push_back(
            Hides("hide_elements_no_key", no_key, "_HideElementDirectories@4", {{Elements(sets, 4, false), kDir}}));

        // Sets folder fits, the candidates do not: a candidate cut at the
        // path limit would name the "Element" folder, which stays as it is.
        const std::string sets_suffix = "Content\\Virtual Sets\\";
        const size_t candidate_tail = std::string(cat::kVirtualSet[0]).size() + std::string("\\Elements").size();
        const std::string long_content = LongFolder(kStage, plat::kMaxPath - candidate_tail - sets_suffix.size());
        const std::string long_sets = long_content + sets_suffix;
        const std::string cut = (long_sets + cat::kVirtualSet[0] + "\\Elements").substr(0, plat::kMaxPath - 1);
        Machine long_base;
        long_base.properties = {{"ProductCode", Code(cat::VX_K1)}};
        long_base.values = {Text(HKLM, cat::kVantyxKeyKey, "InstallDir", long_content)};
        long_base.files = {{cut + "\\"}};
        s.push_back(
            Hides("hide_elements_long_content_folder", long_base, "_HideElementDirectories@4", {{cut + "\\", kDir}}));
    }

    // Only an absolute folder value is hidden below; any other changes nothing,
    // wherever it would lead.
    for (const FolderValue& v : FolderValues("Product\\")) {
        auto add = [&](const char* entry, const char* what, Machine m, const std::string& folder) {
            if (!v.lands.empty()) m.files.push_back({folder});
            std::vector<FileAfter> after;
            if (!v.lands.empty()) after.push_back({folder, v.used ? kDir | kHidden : kDir});
            s.push_back(Hides(std::string("hide_") + what + "_folder_value_" + v.name, m, entry, after, v.wine_skip));
        };
        Machine projects;
        projects.properties = {{"INSTALLDIR", v.value}};
        add("_HideProjectDirectories@4", "projects", projects, v.lands + "Projects\\Alpha\\");
        Machine zolvik;
        zolvik.values = {Text(HKLM, cat::kZolvikKey, "InstallDir", v.value)};
        add("_HidePVElementsDirectories@4", "popups", zolvik, v.lands + kZolvikPopUps);
        Machine vantyx;
        vantyx.properties = {{"ProductCode", Code(cat::VX_K1)}};
        vantyx.values = {Text(HKLM, cat::kVantyxKeyKey, "InstallDir", v.value)};
        add("_HideElementDirectories@4", "elements", vantyx, Elements(v.lands + "Content\\Virtual Sets\\", 1, false));
    }

    // A folder value without its final backslash is not the folder it names:
    // appended to, it would reach the sibling beside it ("Product" +
    // "Projects\" is "ProductProjects\"). Nothing changes, inside or beside.
    {
        const std::string product = kStage + "Product";
        Machine projects;
        projects.properties = {{"INSTALLDIR", product}};
        projects.files = {{product + "Projects\\Gamma\\"}, {product + "\\Projects\\Alpha\\"}};
        s.push_back(Hides("hide_projects_folder_without_backslash", projects, "_HideProjectDirectories@4",
                          {{product + "Projects\\Gamma\\", kDir}, {product + "\\Projects\\Alpha\\", kDir}}));

        const std::string zolvik = kStage + "Zolvik";
        Machine popups;
        popups.values = {Text(HKLM, cat::kZolvikKey, "InstallDir", zolvik)};
        popups.files = {{zolvik + kZolvikPopUps}, {zolvik + "\\" + kZolvikPopUps}};
        s.push_back(Hides("hide_popups_folder_without_backslash", popups, "_HidePVElementsDirectories@4",
                          {{zolvik + kZolvikPopUps, kDir}, {zolvik + "\\" + kZolvikPopUps, kDir}}));

        // A content library's own value in that state ends the entry, as a
        // relative one does: InstallDir is not tried instead.
        const std::string library = kStage + "KTL1";
        const std::string vantyx = kStage + "Vantyx\\";
        Machine own;
        own.properties = {{"ProductCode", Code(cat::VX_E2)}};
        own.values = {Text(HKLM, cat::kVantyxKeyKey, "KTL1Dir", library),
                      Text(HKLM, cat::kVantyxKeyKey, "InstallDir", vantyx)};
        const std::string beside = Elements(library + "Content\\Virtual Sets\\", 1, false);
        const std::string inside = Elements(library + "\\Content\\Virtual Sets\\", 1, false);
        const std::string fallback = Elements(vantyx + "Content\\Virtual Sets\\", 1, false);
        own.files = {{beside}, {inside}, {fallback}};
        s.push_back(Hides("hide_elements_own_folder_without_backslash", own, "_HideElementDirectories@4",
                          {{beside, kDir}, {inside, kDir}, {fallback, kDir}}));

        Machine install_dir;
        install_dir.properties = {{"ProductCode", Code(cat::VX_K1)}};
        install_dir.values = {Text(HKLM, cat::kVantyxKeyKey, "InstallDir", kStage + "Vantyx")};
        install_dir.files = {{fallback}, {Elements(kStage + "VantyxContent\\Virtual Sets\\", 1, false)}};
        s.push_back(Hides("hide_elements_folder_without_backslash", install_dir, "_HideElementDirectories@4",
                          {{fallback, kDir}, {Elements(kStage + "VantyxContent\\Virtual Sets\\", 1, false), kDir}}));
    }
    return s;
}

}  // namespace scn
