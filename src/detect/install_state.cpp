// Which of the maker's products, or one feature of a product, are installed.
//
// Custom actions write a positive finding into a property and nothing otherwise;
// plain entries answer 1 or 0. None of them changes the machine.
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/product.h"
#include "frame/property.h"
#include "frame/registry_value.h"
#include "frame/text.h"
#include "platform/installer.h"

using rov::IsInstalled;

namespace {

// QKAPPLICATION sizes: the product query reads identifiers only, the demo query
// reads a whole path's worth.
const uint32_t kApplicationIdCapacity = 64;
const uint32_t kApplicationTextCapacity = plat::kMaxPath;

bool ApplicationIs(const char* value, cat::Application app) {
    return rov::TextEqualNoCase(value, cat::ApplicationId(app));
}

// A text argument from a script: missing or empty means there is nothing to ask.
bool HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

}  // namespace

uint32_t body::GetVantyxInstallState(plat::InstallerHandle session) {
    // The key must open for writing too: without write access to the machine's
    // software key the product counts as absent.
    rov::KeyHolder key;
    if (key.Open(plat::RegRoot::LocalMachine, cat::kVantyxKeyKey, plat::kKeyRead | plat::kKeyWrite)) {
        if (IsInstalled(cat::VX_K1) || IsInstalled(cat::VX_K2)) rov::WriteProperty(session, "QKVERSION", "1");
    }
    return 0;
}

int16_t body::GetMarquelInstallState() { return (IsInstalled(cat::MQ_A) || IsInstalled(cat::MQ_B)) ? 1 : 0; }

uint32_t body::GetProductInstallState(plat::InstallerHandle session) {
    char app[kApplicationIdCapacity];
    if (!rov::ReadProperty(session, rov::reader::GetProductInstallState, "QKAPPLICATION", app, sizeof(app))) return 0;

    const char* product_code = nullptr;
    if (ApplicationIs(app, cat::CLA_MARQUEL)) {
        product_code = cat::kProductCode[cat::MQ_C];
    } else if (ApplicationIs(app, cat::CLA_HOLTRUN_HD)) {
        product_code = cat::kProductCode[cat::HR_HD];
    }
    if (product_code != nullptr && rov::IsProductInstalled(product_code)) {
        rov::WriteProperty(session, "QK_INSTALLED", "1");
    }
    return 0;
}

int16_t body::GetProductInstallStateWSE(const char* product_code) {
    return (HasText(product_code) && rov::IsProductInstalled(product_code)) ? 1 : 0;
}

int32_t body::TarnwickInstalled(const char* product_code) {
    return (HasText(product_code) && rov::IsProductInstalled(product_code)) ? 1 : 0;
}

uint32_t body::GetZolvikFreeInstallState(plat::InstallerHandle session) {
    if (IsInstalled(cat::ZV_FREE)) rov::WriteProperty(session, "QKINSTALLED", "1");
    return 0;
}

int32_t body::IsPVKastel_1_3_Installed() {
    // Both are always asked, release 1.3 first: the answer is "1.3 and not the other".
    bool release_1_3 = IsInstalled(cat::PV_L2A);
    bool other_release = IsInstalled(cat::PV_L2B);
    return (release_1_3 && !other_release) ? 1 : 0;
}

uint32_t body::GetExistProductPacks(plat::InstallerHandle session) {
    char app[kApplicationTextCapacity];
    if (!rov::ReadProperty(session, rov::reader::GetExistProductPacks, "QKAPPLICATION", app, sizeof(app))) return 0;
    if (!ApplicationIs(app, cat::CLA_PRESVIA)) return 0;

    if (IsInstalled(cat::PV_DEMO1)) {
        rov::WriteProperty(session, "QKHAS_PVDEMO", "YES");
    } else if (IsInstalled(cat::PV_DEMO2)) {
        rov::WriteProperty(session, "QKHAS_PV2DEMO", "YES");
    }
    return 0;
}

int32_t body::VANTYXFeatureCheck(const char* product_code, const char* feature) {
    if (!HasText(product_code) || !HasText(feature)) return 0;
    // Only a feature installed to run from the local disk counts; the product's
    // own states (5, 2) mean nothing for a feature.
    return plat::FeatureState(product_code, feature) == plat::kStateLocal ? 1 : 0;
}
