#include "web/pages.h"

#include "frame/catalogue.h"
#include "frame/system_file.h"
#include "frame/text.h"
#include "platform/shell.h"

namespace web {

namespace {

struct Address {
    const char* site;  // scheme and host, no trailing slash
    const char* path;  // "" for the site's home page
};

constexpr const char* kMaker = cat::kMakerSite;
constexpr const char* kDistributor = cat::kDistributorSite;

// In the order of enum Page. The content-library paths and the DirectX redirect
// end without a slash, as the site serves them.
const Address kAddresses[] = {
    {kMaker, "/pv2newuser/"},                         // Presvia 2
    {kMaker, "/pvnewusermerido/"},                    // MERIDO
    {kMaker, "/pvnewuserkastel/"},                    // KASTEL
    {kMaker, "/pvnewuserlira/"},                      // LIRA
    {kDistributor, "/products/pv/pvnewuserkastel/"},  // KASTEL, the distributor's
    {kMaker, "/pvnewuserupgrade/"},                   // Presvia upgrade
    {kMaker, "/pvnewuserliranova/"},                  // LIRANOVA
    {kMaker, "/vknewuser/"},                          // Vantyx Key
    {kMaker, "/vantyx2newuser_ntsc/"},                // VANTYX 2, NTSC
    {kMaker, "/vantyx2newuser_pal/"},                 // VANTYX 2, PAL
    {kMaker, "/ktl1newuser"},                         // first content library
    {kMaker, "/vantyxnewuserlibrary2"},               // second content library
    {kMaker, "/ktl3newuser"},                         // third content library
    {kMaker, "/ktl4newuser"},                         // fourth content library
    {kMaker, "/holtrunnewuser/"},                     // Holtrun
    {kMaker, "/holtrunexpressnewuser/"},              // Holtrun Express
    {kMaker, "/dornivalnewuser/"},                    // Holtrun HD
    {kDistributor, "/"},                              // the distributor's home page
    {kMaker, "/pv2cp1newuser/"},                      // Presvia 2 content pack 1
    {kMaker, ""},                                     // the maker's home page
    {kMaker, "/directx_redir.cfm"},                   // DirectX redirect
};
static_assert(sizeof(kAddresses) / sizeof(kAddresses[0]) == kPageCount, "one address per page");

const char kOpen[] = "open";
const char kExplorer[] = "explorer.exe";

}  // namespace

void OpenPage(Page page, Opening how) {
    if (page >= kPageCount) return;
    // The build-data checker keeps sites short enough; an address that still
    // did not fit would be a different page, so none is opened.
    char address[plat::kMaxPath];
    if (!rov::TextJoin(address, sizeof(address), {kAddresses[page].site, kAddresses[page].path})) return;
    if (how == Opening::kThroughExplorer) {
        // The shell's own explorer.exe, never one in the current folder.
        char explorer[plat::kMaxPath];
        if (!rov::SystemFilePath(rov::SystemFolder::kWindows, kExplorer, explorer)) return;
        plat::ShellPerform(kOpen, explorer, address, nullptr, plat::kShowNormal);
    } else {
        plat::ShellPerform(kOpen, address, nullptr, nullptr, plat::kShowNormal);
    }
}

}  // namespace web
