// The maker's DirectX redirect page, for installations that lack DirectX.
#include "frame/entries.h"
#include "web/pages.h"

uint32_t body::LaunchDirectXRedirect(plat::InstallerHandle) {
    web::OpenPage(web::kDirectXRedirect, web::Opening::kThroughExplorer);
    return 0;
}
