// The new-user page that fits the installed product or the installer project,
// and the DirectX redirect page: which address is opened, and how.
#include "scenarios/scenario.h"

namespace scn {

namespace {

std::string Maker(const char* path) { return std::string(cat::kMakerSite) + path; }
std::string Distributor(const char* path) { return std::string(cat::kDistributorSite) + path; }

// The address is the document: the handler of web addresses gets it.
ShellCall AsDocument(const std::string& address) {
    return {std::string("open"), address, std::nullopt, std::nullopt, 1};
}
// The Windows folder's explorer.exe with the address as its only parameter.
ShellCall ThroughExplorer(const std::string& address) {
    return {std::string("open"), Explorer(), address, std::nullopt, 1};
}

Scenario Opens(std::string name, Machine machine, const char* entry, std::vector<ShellCall> calls) {
    Expect expect;
    expect.shell_calls = std::move(calls);
    return Scenario{std::move(name), std::move(machine), Call{entry, {}}, std::move(expect), ""};
}

Machine Project(const std::string& project) { return Machine().property("QK_WISE_PROJECT", project); }

}  // namespace

std::vector<Scenario> WebPageScenarios() {
    std::vector<Scenario> s;
    const char kPresvia[] = "_ViewNewPVUserInfo@4";
    const char kGeneral[] = "_ViewNewUserInfoGeneral@4";

    // Presvia: each product alone opens its row's page.
    const std::string pv2 = Maker("/pv2newuser/");
    const std::string merido = Maker("/pvnewusermerido/");
    const std::string kastel = Maker("/pvnewuserkastel/");
    const std::string lira = Maker("/pvnewuserlira/");
    const std::string distributor_kastel = Distributor("/products/pv/pvnewuserkastel/");
    struct Row {
        cat::Product product;
        const std::string& address;
    };
    const Row rows[] = {
        {cat::PV_L6A, pv2},
        {cat::PV_L6B, pv2},
        {cat::PV_X1, pv2},
        {cat::PV_L5, pv2},
        {cat::PV_L4, pv2},
        {cat::PV_L3A, merido},
        {cat::PV_L3B, merido},
        {cat::PV_L2A, kastel},
        {cat::PV_L2B, kastel},
        {cat::PV_L1A, lira},
        {cat::PV_L1B, lira},
        {cat::PV_L2C, distributor_kastel},
        {cat::PV_X2, distributor_kastel},
        {cat::PV_L3C, distributor_kastel},
    };
    for (const Row& r : rows) {
        s.push_back(Opens(std::string("pv_page_") + cat::kProductLabel[r.product], {{Installed(r.product)}}, kPresvia,
                          {AsDocument(r.address)}));
    }
    // The first installed product in the order decides; only states 5 and 2 count.
    s.push_back(Opens("pv_page_merido_before_lira", {{Installed(cat::PV_L1A), Installed(cat::PV_L3A)}}, kPresvia,
                      {AsDocument(merido)}));
    s.push_back(Opens("pv_page_presvia2_before_distributor", {{Installed(cat::PV_L2C), Installed(cat::PV_L6B)}},
                      kPresvia, {AsDocument(pv2)}));
    s.push_back(Opens("pv_page_lira_for_another_user", {{Installed(cat::PV_L1B, plat::kStateAbsent)}}, kPresvia,
                      {AsDocument(lira)}));
    s.push_back(Opens("pv_page_advertised_merido_does_not_count",
                      {{Installed(cat::PV_L3A, plat::kStateAdvertised), Installed(cat::PV_L2B)}}, kPresvia,
                      {AsDocument(kastel)}));
    s.push_back(Opens("pv_page_none_installed", {}, kPresvia, {AsDocument(pv2)}));

    // Fixed pages, whatever the installation holds.
    Machine busy = Machine()
                       .product(cat::PV_L3A)
                       .product(cat::PV_L2C)
                       .property("QK_WISE_PROJECT", "WP_HOLTRUN_WSI")
                       .property("QKPRODUCT", "PAL");
    s.push_back(Opens("upgrade_page", busy, "_ViewNewUserInfoUpgrade@4", {AsDocument(Maker("/pvnewuserupgrade/"))}));
    s.push_back(Opens("liranova_page", busy, "_ViewNewUserInfoLiranova@4", {AsDocument(Maker("/pvnewuserliranova/"))}));
    s.push_back(Opens("directx_redirect_page", busy, "_LaunchDirectXRedirect@4",
                      {ThroughExplorer(Maker("/directx_redir.cfm"))}));

    // The page by installer project, through explorer.exe.
    struct Named {
        const char* name;
        const char* project;
        std::string address;
    };
    const Named named[] = {
        {"vantyx_key", "WP_VANTYXBIN_WSI", Maker("/vknewuser/")},
        {"vantyx2_unset_standard", "WP_VANTYX2BIN_WSI", Maker("/vantyx2newuser_ntsc/")},
        {"library1", "WP_KTL1_WSI", Maker("/ktl1newuser")},
        {"library2", "WP_KTL2_WSI", Maker("/vantyxnewuserlibrary2")},
        {"library3", "WP_KTL3_WSI", Maker("/ktl3newuser")},
        {"library4", "WP_KTL4_WSI", Maker("/ktl4newuser")},
        {"holtrun", "WP_HOLTRUN_WSI", Maker("/holtrunnewuser/")},
        {"holtrun_express", "WP_HOLTRUNEXPRESS_WSI", Maker("/holtrunexpressnewuser/")},
        {"holtrun_distributor", "WP_HOLTRUN_JPN_WSI", Distributor("/")},
        {"holtrun_hd", "WP_HOLTRUNHD_WSI", Maker("/dornivalnewuser/")},
        {"content_pack1", "WP_PV2CONTENTPACK1_WSI", Maker("/pv2cp1newuser/")},
        {"holtrun_lower_case", "wp_holtrun_wsi", Maker("/holtrunnewuser/")},
        {"library3_mixed_case", "Wp_Ktl3_Wsi", Maker("/ktl3newuser")},
        {"unknown_project", "WP_VANTYX3BIN_WSI", Maker("")},
        {"project_with_a_trailing_blank", "WP_KTL1_WSI ", Maker("")},
        {"project_of_63_characters", nullptr, Maker("")},
    };
    for (const Named& n : named) {
        std::string project = n.project ? n.project : std::string(63, 'W');
        s.push_back(
            Opens(std::string("project_page_") + n.name, Project(project), kGeneral, {ThroughExplorer(n.address)}));
    }
    s.push_back(Opens("project_page_unset", {}, kGeneral, {ThroughExplorer(Maker(""))}));
    // A name that does not fit its 64 characters opens nothing.
    s.push_back(Opens("project_page_of_64_characters", Project(std::string(64, 'W')), kGeneral, {}));
    s.push_back(
        Opens("project_page_over_long_vantyx2", Project("WP_VANTYX2BIN_WSI" + std::string(100, ' ')), kGeneral, {}));

    // VANTYX 2: the PAL page only for a readable QKPRODUCT equal to "PAL" in any case.
    struct Standard {
        const char* name;
        const char* product;
        const char* path;
    };
    const Standard standards[] = {
        {"pal", "PAL", "/vantyx2newuser_pal/"},
        {"pal_lower_case", "pal", "/vantyx2newuser_pal/"},
        {"ntsc", "NTSC", "/vantyx2newuser_ntsc/"},
        {"pal_with_more", "PAL-B", "/vantyx2newuser_ntsc/"},
        {"over_long", "PALPALPALPALPALP", "/vantyx2newuser_ntsc/"},
    };
    for (const Standard& c : standards) {
        Machine m = Project("wp_vantyx2bin_wsi");
        m.properties.push_back({"QKPRODUCT", c.product});
        s.push_back(
            Opens(std::string("project_page_vantyx2_") + c.name, m, kGeneral, {ThroughExplorer(Maker(c.path))}));
    }
    return s;
}

}  // namespace scn
