// The maker's and the distributor's web pages the installers show.
//
// Each page is one of the two build-data sites followed by a fixed path; no text
// from the installation ever becomes part of an address, it only picks a page.
#pragma once

namespace web {

enum Page : unsigned char {
    kPresvia2NewUser,
    kMeridoNewUser,
    kKastelNewUser,
    kLiraNewUser,
    kDistributorKastelNewUser,
    kPresviaUpgradeNewUser,
    kLiranovaNewUser,
    kVantyxKeyNewUser,
    kVantyx2NewUserNtsc,
    kVantyx2NewUserPal,
    kLibrary1NewUser,
    kLibrary2NewUser,
    kLibrary3NewUser,
    kLibrary4NewUser,
    kHoltrunNewUser,
    kHoltrunExpressNewUser,
    kHoltrunHdNewUser,
    kDistributorHome,
    kPresvia2ContentPack1NewUser,
    kMakerHome,
    kDirectXRedirect,
    kPageCount
};

enum class Opening {
    kAsDocument,       // the address is the document: the handler of web addresses gets it
    kThroughExplorer,  // the Windows folder's "explorer.exe" is started with the address as its only parameter
};

// Opens the page in the browser and returns at once. Whether the shell found a
// browser is not looked at: an installation goes on without the page.
void OpenPage(Page page, Opening how);

}  // namespace web
