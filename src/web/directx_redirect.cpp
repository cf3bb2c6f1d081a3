// The maker's DirectX redirect page, for installations that lack DirectX.
#include "frame/entries.h"
#include "web/pages.h"

extern "C" uint32_t ROV_ENTRY LaunchDirectXRedirect(plat::InstallerHandle) {
    web::OpenPage(web::kDirectXRedirect, web::Opening::kThroughExplorer);
    return 0;
}
