// Installed-version checks: programs with stamped versions found
// through the products' registry keys.
#include <string>

#include "scenarios/scenario.h"

namespace scn {

namespace {
const char kPresviaKey[] = "SOFTWARE\\Quenrow\\Presvia";
const char kVantyxKey[] = "SOFTWARE\\Quenrow\\Vantyx Key";

// Presvia's program folder ("AppDir", no trailing backslash) and the program in it.
const std::string kPresviaDir = std::string(kStageRoot) + "Presvia\\Bin";
const std::string kPresviaExe = kPresviaDir + "\\Presvia.exe";
// The Vantyx product's installation folder ("InstallDir", trailing backslash).
const std::string kVantyxDir = std::string(kStageRoot) + "Vantyx\\";
const std::string kVantyxExe = kVantyxDir + "Bin\\VANTYX.exe";

// Presvia installed in kPresviaDir, its program stamped with the given versions
// ("" product version: a program without version resource).
Machine Presvia(const std::string& product_version, const std::string& file_version = "") {
    Machine m;
    m.values.push_back(Text(HKLM, kPresviaKey, "AppDir", kPresviaDir));
    m.files.push_back({kPresviaExe, product_version, file_version});
    return m;
}

Machine Vantyx(const std::string& product_version, const std::string& file_version = "") {
    Machine m;
    m.values.push_back(Text(HKLM, kVantyxKey, "InstallDir", kVantyxDir));
    m.files.push_back({kVantyxExe, product_version, file_version});
    return m;
}

// A folder name that, with the program name appended, no longer fits the path
// limit, though the folder value itself fits its 260-byte buffer.
std::string TooLongFolder(const std::string& base) {
    std::string dir = base;
    while (dir.size() < 255) dir += dir.size() % 60 == 59 ? '\\' : 'l';
    return dir;
}

}  // namespace

std::vector<Scenario> VersionCheckScenarios() {
    std::vector<Scenario> s;
    const char* pv2 = "_CheckPV2VersionNumber@4";
    const char* pv2_wse = "_CheckPV2VersionNumberWSE@0";

    // Presvia 2.0 and 2.1 around build 1574: the custom action and the plain
    // entry draw different lines. Product version decides, file version ignored.
    struct Pv2 {
        const char* name;
        const char* product;
        const char* file;
        const char* update_bin;
        const char* patch_first;
        int wse;
    } pv2_cases[] = {
        {"2_0_1574", "2.0.1574.0", "", "true", "", 0},
        {"2_1_1574_revision_9", "2.1.1574.9", "", "true", "", 0},
        {"2_0_1573", "2.0.1573.0", "", "", "1", 1},
        {"2_1_1500", "2.1.1500.3", "", "", "1", 1},
        {"2_0_1575", "2.0.1575.0", "", "", "1", 0},
        {"2_1_1600", "2.1.1600.0", "", "", "1", 0},
        {"2_0_build_0", "2.0.0.0", "", "", "1", 1},
        {"2_1_build_65535", "2.1.65535.0", "", "", "1", 0},
        {"2_2_1574", "2.2.1574.0", "", "", "", 0},
        {"2_2_1500", "2.2.1500.0", "", "", "", 0},
        {"1_9_1500", "1.9.1500.0", "", "", "", 0},
        {"1_0_1574", "1.0.1574.0", "", "", "", 0},
        {"3_0_1574", "3.0.1574.0", "", "", "", 0},
        {"file_2_0_product_2_2", "2.2.1500.0", "2.0.1500.0", "", "", 0},
        {"file_2_2_product_2_0", "2.0.1500.0", "2.2.1574.0", "", "1", 1},
        {"file_1574_product_1573", "2.0.1573.0", "2.0.1574.0", "", "1", 1},
    };
    for (const Pv2& c : pv2_cases) {
        Machine m = Presvia(c.product, c.file);
        s.push_back(
            CA(std::string("pv2_") + c.name, m, pv2, {{"QKUPDATEBIN", c.update_bin}, {"QKPatchFirst", c.patch_first}}));
        s.push_back(Plain(std::string("pv2_wse_") + c.name, m, pv2_wse, c.wse));
    }

    // No version: nothing written, plain entry 0.
    struct NoVersion {
        const char* name;
        Machine machine;
        const char* wine_skip;
    };
    std::vector<NoVersion> no_version = {
        {"no_resource", Presvia(""), ""},
        {"no_program", Machine().text_value(HKLM, kPresviaKey, "AppDir", kPresviaDir).file(File{kPresviaDir + "\\"}),
         ""},
        {"no_key", Machine().file(File{kPresviaExe, "2.0.1500.0"}), ""},
        {"no_app_dir", Machine().key(HKLM, kPresviaKey).file(File{kPresviaExe, "2.0.1500.0"}), ""},
        {"program_is_a_folder",
         Machine().text_value(HKLM, kPresviaKey, "AppDir", kPresviaDir).file(File{kPresviaExe + "\\"}), ""},
        {"app_dir_with_trailing_backslash",  // the separator doubles: still the same file
         Machine().text_value(HKLM, kPresviaKey, "AppDir", kPresviaDir + "\\").file(File{kPresviaExe, "2.0.1500.0"}),
         ""},
    };
    for (NoVersion& c : no_version) {
        s.push_back(
            CA(std::string("pv2_") + c.name, c.machine, pv2, {{"QKUPDATEBIN", ""}, {"QKPatchFirst", ""}}, c.wine_skip));
        s.push_back(Plain(std::string("pv2_wse_") + c.name, c.machine, pv2_wse, 0, c.wine_skip));
    }
    // ...except that the doubled separator above does find the program.
    s[s.size() - 2].expect.properties = {{"QKUPDATEBIN", ""}, {"QKPatchFirst", "1"}};
    s[s.size() - 1].expect.result = 1;

    // "AppDir" read as text whatever its type; one too long for the program name.
    {
        Machine m = Presvia("2.1.1500.0");
        m.values = {Bytes(HKLM, kPresviaKey, "AppDir", plat::kRegBinary, kPresviaDir)};
        s.push_back(CA("pv2_app_dir_binary_without_terminator", m, pv2, {{"QKPatchFirst", "1"}}));
        m.values = {Bytes(HKLM, kPresviaKey, "AppDir", plat::kRegExpandSz, kPresviaDir + std::string(1, '\0'))};
        s.push_back(Plain("pv2_wse_app_dir_expand_sz", m, pv2_wse, 1));
    }
    {
        std::string dir = TooLongFolder(std::string(kStageRoot) + "Presvia\\");
        Machine m =
            Machine().text_value(HKLM, kPresviaKey, "AppDir", dir).file(File{dir + "\\Presvia.exe", "2.0.1500.0"});
        s.push_back(CA("pv2_app_dir_too_long_for_program", m, pv2, {{"QKUPDATEBIN", ""}, {"QKPatchFirst", ""}}));
        s.push_back(Plain("pv2_wse_app_dir_too_long_for_program", m, pv2_wse, 0));
    }
    s.push_back(CA("pv2_earlier_finding_kept", Presvia("2.2.0.0"), pv2, {{"QKPatchFirst", "1"}}));
    s.back().machine.properties.push_back({"QKPatchFirst", "1"});

    // Vantyx: VANTYX 2 installed, or the program's product build 2230 or later.
    const char* vx = "_CheckVANTYXVersionNumber@4";
    s.push_back(CA("vantyx_vx2_installed_no_key", {{Installed(cat::VX2)}}, vx, {{"QK_ALLOW_DIR", "true"}}));
    s.push_back(CA("vantyx_vx2_other_user_old_program", Vantyx("1.0.100.0"), vx, {{"QK_ALLOW_DIR", "true"}}));
    s.back().machine.products.push_back(Installed(cat::VX2, plat::kStateAbsent));
    s.push_back(CA("vantyx_vx2_advertised_old_program", Vantyx("1.0.2229.0"), vx, {{"QK_ALLOW_DIR", ""}}));
    s.back().machine.products.push_back(Installed(cat::VX2, plat::kStateAdvertised));
    struct Vx {
        const char* name;
        const char* product;
        const char* file;
        const char* allow;
    } vx_cases[] = {
        {"build_2229", "2.0.2229.0", "", ""},
        {"build_2230", "2.0.2230.0", "", "true"},
        {"build_2231", "2.0.2231.0", "", "true"},
        {"build_2230_major_1", "1.0.2230.0", "", "true"},
        {"build_2230_major_0_minor_9", "0.9.2230.0", "", "true"},
        {"build_65535", "1.0.65535.0", "", "true"},
        {"build_100_major_9", "9.9.100.65535", "", ""},
        {"file_2230_product_2229", "2.0.2229.0", "2.0.2230.0", ""},
        {"file_2229_product_2230", "2.0.2230.0", "2.0.2229.0", "true"},
        {"no_resource", "", "", ""},
    };
    for (const Vx& c : vx_cases) {
        s.push_back(CA(std::string("vantyx_") + c.name, Vantyx(c.product, c.file), vx, {{"QK_ALLOW_DIR", c.allow}}));
    }
    s.push_back(CA("vantyx_no_program",
                   Machine().text_value(HKLM, kVantyxKey, "InstallDir", kVantyxDir).file(File{kVantyxDir + "Bin\\"}),
                   vx, {{"QK_ALLOW_DIR", ""}}));
    s.push_back(CA("vantyx_no_key", Machine().file(File{kVantyxExe, "2.0.2230.0"}), vx, {{"QK_ALLOW_DIR", ""}}));
    s.push_back(CA("vantyx_bin_folder_lower_case", Vantyx("2.0.2230.0"), vx, {{"QK_ALLOW_DIR", "true"}}));
    s.back().machine.files = {{kVantyxDir + "bin\\vantyx.EXE", "2.0.2230.0"}};
    {
        std::string dir = TooLongFolder(std::string(kStageRoot) + "Vantyx\\") + "\\";
        Machine m =
            Machine().text_value(HKLM, kVantyxKey, "InstallDir", dir).file(File{dir + "Bin\\VANTYX.exe", "2.0.2230.0"});
        s.push_back(CA("vantyx_install_dir_too_long_for_program", m, vx, {{"QK_ALLOW_DIR", ""}}));
    }

    // Presvia 1.6 and later by the single characters of its file-version text.
    const char* app = "_CheckAppVersion@4";
    const std::string install_dir = std::string(kStageRoot) + "Presvia\\";
    struct App {
        const char* name;
        const char* file;
        const char* plus;
    } app_cases[] = {
        {"1_6", "1.6.0.0", "1"},    {"1_7", "1.7.3.1", "1"}, {"1_65", "1.65.0.0", "1"}, {"1_79", "1.79.0.0", "1"},
        {"2_0", "2.0.1574.0", "1"}, {"2_9", "2.9.0.0", "1"}, {"20_1", "20.1.0.0", "1"}, {"1_5", "1.5.0.0", ""},
        {"1_8", "1.8.0.0", ""},     {"1_0", "1.0.6.7", ""},  {"10_6", "10.6.0.0", ""},  {"3_0", "3.0.0.0", ""},
        {"0_6", "0.6.0.0", ""},
    };
    for (const App& c : app_cases) {
        s.push_back(CA(std::string("app_version_") + c.name, Presvia("9.9.9.9", c.file), app,
                       {{"QKInstallDir", install_dir}, {"QKPVVersion6Plus", c.plus}}));
    }
    // The file version decides here, not the product version.
    s.push_back(CA("app_version_file_1_5_product_2_0", Presvia("2.0.0.0", "1.5.0.0"), app,
                   {{"QKInstallDir", install_dir}, {"QKPVVersion6Plus", ""}}));
    s.push_back(
        CA("app_version_no_resource", Presvia(""), app, {{"QKInstallDir", install_dir}, {"QKPVVersion6Plus", ""}}));
    s.push_back(CA("app_version_no_program", Machine().text_value(HKLM, kPresviaKey, "AppDir", kPresviaDir), app,
                   {{"QKInstallDir", install_dir}, {"QKPVVersion6Plus", ""}}));
    s.push_back(CA("app_version_no_key", Machine().file(File{kPresviaExe, "2.0.0.0"}), app,
                   {{"QKInstallDir", ""}, {"QKPVVersion6Plus", ""}}));
    s.push_back(CA("app_version_no_app_dir", Machine().key(HKLM, kPresviaKey).file(File{kPresviaExe, "2.0.0.0"}), app,
                   {{"QKInstallDir", ""}, {"QKPVVersion6Plus", ""}}));
    // "Bin" found case-sensitively, the first occurrence; the version test runs on
    // the whole folder either way.
    {
        std::string dir = std::string(kStageRoot) + "Presvia";
        Machine m = Machine().text_value(HKLM, kPresviaKey, "AppDir", dir).file(File{dir + "\\Presvia.exe", "2.0.0.0"});
        s.push_back(CA("app_version_folder_without_bin", m, app, {{"QKInstallDir", ""}, {"QKPVVersion6Plus", "1"}}));
        dir = std::string(kStageRoot) + "Presvia\\bin";
        m = Machine().text_value(HKLM, kPresviaKey, "AppDir", dir).file(File{dir + "\\Presvia.exe", "1.7.0.0"});
        s.push_back(CA("app_version_bin_lower_case", m, app, {{"QKInstallDir", ""}, {"QKPVVersion6Plus", "1"}}));
        dir = std::string(kStageRoot) + "Binaries\\Bin";
        m = Machine().text_value(HKLM, kPresviaKey, "AppDir", dir).file(File{dir + "\\Presvia.exe", "1.6.0.0"});
        s.push_back(CA("app_version_first_bin", m, app,
                       {{"QKInstallDir", std::string(kStageRoot)}, {"QKPVVersion6Plus", "1"}}));
        dir = std::string(kStageRoot) + "Presvia\\Bin\\Program";
        m = Machine().text_value(HKLM, kPresviaKey, "AppDir", dir).file(File{dir + "\\Presvia.exe", "1.6.0.0"});
        s.push_back(CA("app_version_bin_inside", m, app, {{"QKInstallDir", install_dir}, {"QKPVVersion6Plus", "1"}}));
    }
    {
        std::string dir = TooLongFolder(std::string(kStageRoot) + "Presvia\\Bin\\");
        Machine m = Machine().text_value(HKLM, kPresviaKey, "AppDir", dir).file(File{dir + "\\Presvia.exe", "2.0.0.0"});
        s.push_back(CA("app_version_app_dir_too_long_for_program", m, app,
                       {{"QKInstallDir", install_dir}, {"QKPVVersion6Plus", ""}}));
        m.values = {Text(HKLM, kPresviaKey, "AppDir", std::string(kStageRoot) + "Bin" + std::string(300, 'x'))};
        s.push_back(
            CA("app_version_app_dir_too_long_for_buffer", m, app, {{"QKInstallDir", ""}, {"QKPVVersion6Plus", ""}}));
    }

    // The video standard: "PAL" exactly.
    const char* pal = "_VANTYX2TypeSelected@4";
    auto Jack = [&](RegValue v) { return Machine().value(std::move(v)); };
    s.push_back(CA("pal_selected", Jack(Text(HKLM, kVantyxKey, "JackMode", "PAL")), pal, {{"QKPRODUCT", "PAL"}}));
    s.push_back(CA("pal_lower_case", Jack(Text(HKLM, kVantyxKey, "JackMode", "pal")), pal, {{"QKPRODUCT", ""}}));
    s.push_back(CA("pal_ntsc", Jack(Text(HKLM, kVantyxKey, "JackMode", "NTSC")), pal, {{"QKPRODUCT", ""}}));
    s.push_back(CA("pal_with_tail", Jack(Text(HKLM, kVantyxKey, "JackMode", "PAL ")), pal, {{"QKPRODUCT", ""}}));
    s.push_back(CA("pal_binary_without_terminator", Jack(Bytes(HKLM, kVantyxKey, "JackMode", plat::kRegBinary, "PAL")),
                   pal, {{"QKPRODUCT", "PAL"}}));
    s.push_back(CA("pal_too_long", Jack(Text(HKLM, kVantyxKey, "JackMode", "PAL" + std::string(300, ' '))), pal,
                   {{"QKPRODUCT", ""}}));
    s.push_back(CA("pal_no_value", Machine().key(HKLM, kVantyxKey), pal, {{"QKPRODUCT", ""}}));
    s.push_back(CA("pal_no_key", {}, pal, {{"QKPRODUCT", ""}}));
    s.push_back(
        CA("pal_ntsc_keeps_earlier", Jack(Text(HKLM, kVantyxKey, "JackMode", "NTSC")), pal, {{"QKPRODUCT", "PAL"}}));
    s.back().machine.properties.push_back({"QKPRODUCT", "PAL"});
    return s;
}

}  // namespace scn
