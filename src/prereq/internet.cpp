// Whether the maker's web site can be reached. The Internet library is asked
// under a guard against structured exceptions: a fault inside it must not take
// the installation down, it only means "not reachable".
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/property.h"
#include "platform/exception_guard.h"
#include "platform/internet.h"

namespace {

const char kAgent[] = "KTL2";

// Runs under the guard, so it holds nothing that would need releasing.
int32_t ProbeMakerSite(void*) {
    if (!plat::HasConnection()) return 0;
    return plat::CheckConnection(cat::kMakerSite, plat::kIccForceConnection) ? 1 : 0;
}

// The handle lands in *context only once the library has given it.
int32_t OpenOwnHandle(void* context) {
    *static_cast<plat::InternetHandle*>(context) =
        plat::OpenInternet(kAgent, plat::kOpenTypeDirect, plat::kInternetFlagAsync);
    return 0;
}

int32_t CloseOwnHandle(void* context) {
    plat::CloseInternet(*static_cast<plat::InternetHandle*>(context));
    return 0;
}

}  // namespace

uint32_t body::CheckInternetConnection(plat::InstallerHandle session) {
    // No time-out of our own: this blocks for as long as the library takes.
    // The library is bound before the guard (the loader never runs inside it);
    // a machine without it has no connection.
    bool reachable = plat::BindInternet() && plat::RunGuarded(&ProbeMakerSite, nullptr) == 1;
    rov::WriteProperty(session, "QKINTERNET", reachable ? "1" : "0");
    return 0;
}

uint32_t body::ConnectToInternet(plat::InstallerHandle session) {
    // Without a handle of its own the library is taken as unusable, and
    // QKINTERNET is left as it was. The check itself does not use the handle.
    // Opening and closing run under guards of their own, with the handle kept
    // out here, so a fault inside any one of the calls loses nothing opened.
    plat::InternetHandle internet = nullptr;
    if (!plat::BindInternet()) return 0;
    plat::RunGuarded(&OpenOwnHandle, &internet);
    if (internet == nullptr) return 0;
    body::CheckInternetConnection(session);
    plat::RunGuarded(&CloseOwnHandle, &internet);
    return 0;
}
