// The new-user page that fits the product being installed. None of these
// entries waits for the browser, reports an error or writes a property.
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/product.h"
#include "frame/property.h"
#include "frame/text.h"
#include "web/pages.h"

namespace {

using web::Page;

// Presvia products in the order they are tested; the first installed one
// decides: Presvia 2 first, then the first generation's editions from MERIDO
// down, the distributor's releases last.
struct PresviaRow {
    cat::Product product;
    Page page;
};
const PresviaRow kPresviaPages[] = {
    {cat::PV_L6A, web::kPresvia2NewUser},
    {cat::PV_L6B, web::kPresvia2NewUser},
    {cat::PV_X1, web::kPresvia2NewUser},
    {cat::PV_L5, web::kPresvia2NewUser},
    {cat::PV_L4, web::kPresvia2NewUser},
    {cat::PV_L3A, web::kMeridoNewUser},
    {cat::PV_L3B, web::kMeridoNewUser},
    {cat::PV_L2A, web::kKastelNewUser},
    {cat::PV_L2B, web::kKastelNewUser},
    {cat::PV_L1A, web::kLiraNewUser},
    {cat::PV_L1B, web::kLiraNewUser},
    {cat::PV_L2C, web::kDistributorKastelNewUser},
    {cat::PV_X2, web::kDistributorKastelNewUser},
    {cat::PV_L3C, web::kDistributorKastelNewUser},
};
const Page kPresviaNoneInstalled = web::kPresvia2NewUser;

// Installer projects in the order they are compared; any other name, the empty
// one included, gets the maker's home page.
struct ProjectRow {
    cat::Project project;
    Page page;
};
const ProjectRow kProjectPages[] = {
    {cat::WP_VANTYXBIN_WSI, web::kVantyxKeyNewUser},
    {cat::WP_VANTYX2BIN_WSI, web::kVantyx2NewUserNtsc},  // or PAL, by QKPRODUCT
    {cat::WP_KTL1_WSI, web::kLibrary1NewUser},
    {cat::WP_KTL2_WSI, web::kLibrary2NewUser},
    {cat::WP_KTL3_WSI, web::kLibrary3NewUser},
    {cat::WP_KTL4_WSI, web::kLibrary4NewUser},
    {cat::WP_HOLTRUN_WSI, web::kHoltrunNewUser},
    {cat::WP_HOLTRUNEXPRESS_WSI, web::kHoltrunExpressNewUser},
    {cat::WP_HOLTRUN_JPN_WSI, web::kDistributorHome},
    {cat::WP_HOLTRUNHD_WSI, web::kHoltrunHdNewUser},
    {cat::WP_PV2CONTENTPACK1_WSI, web::kPresvia2ContentPack1NewUser},
};
const Page kOtherProject = web::kMakerHome;

const uint32_t kProjectCapacity = 64;
const uint32_t kVideoStandardCapacity = 16;

Page PresviaPage() {
    for (const PresviaRow& row : kPresviaPages) {
        if (rov::IsInstalled(row.product)) return row.page;
    }
    return kPresviaNoneInstalled;
}

// A video standard that cannot be read counts as NTSC.
bool IsPal(rov::PropertySource& properties) {
    char standard[kVideoStandardCapacity];
    return properties.Read("QKPRODUCT", standard, sizeof(standard)) && rov::TextEqualNoCase(standard, "PAL");
}

Page ProjectPage(rov::PropertySource& properties, const char* project) {
    for (const ProjectRow& row : kProjectPages) {
        if (!rov::TextEqualNoCase(project, cat::kProjectId[row.project])) continue;
        if (row.page == web::kVantyx2NewUserNtsc && IsPal(properties)) return web::kVantyx2NewUserPal;
        return row.page;
    }
    return kOtherProject;
}

}  // namespace

uint32_t body::ViewNewPVUserInfo(plat::InstallerHandle) {
    web::OpenPage(PresviaPage(), web::Opening::kAsDocument);
    return 0;
}

uint32_t body::ViewNewUserInfoUpgrade(plat::InstallerHandle) {
    web::OpenPage(web::kPresviaUpgradeNewUser, web::Opening::kAsDocument);
    return 0;
}

uint32_t body::ViewNewUserInfoLiranova(plat::InstallerHandle) {
    web::OpenPage(web::kLiranovaNewUser, web::Opening::kAsDocument);
    return 0;
}

uint32_t body::ViewNewUserInfoGeneral(plat::InstallerHandle session) {
    // A project name too long for its buffer is not cut down to a shorter one
    // that might match: nothing is opened. An unset name reads as empty.
    rov::PropertySource properties(session, rov::reader::ViewNewUserInfoGeneral);
    char project[kProjectCapacity];
    if (!properties.Read("QK_WISE_PROJECT", project, sizeof(project))) return 0;
    web::OpenPage(ProjectPage(properties, project), web::Opening::kThroughExplorer);
    return 0;
}
