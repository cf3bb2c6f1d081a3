// The Presvia edition ladder: which edition of Presvia is installed, as a level
// from 0 to 6, and the two custom actions that hand it to the installer.
//
// Both custom actions run the ladder afresh on every call; nothing is kept.
#include "frame/catalogue.h"
#include "frame/entries.h"
#include "frame/product.h"
#include "frame/property.h"
#include "frame/registry_value.h"
#include "frame/text.h"

namespace {

// The ladder. The order is the behaviour: the products are asked one by one in
// this order and the first one installed gives the level; none after it is
// asked. It ranks by edition before generation: MERIDO (6, then 3) beats
// KASTEL (5, then 2), which beats LIRA (4, then 1); Presvia 2 first within an
// edition. So a first-generation MERIDO beside a Presvia 2 KASTEL gives 3.
struct Rung {
    cat::Product product;
    int16_t level;
};
const Rung kLadder[] = {
    {cat::PV_L6A, 6}, {cat::PV_L6B, 6},                    // Presvia 2 MERIDO
    {cat::PV_L3A, 3}, {cat::PV_L3B, 3}, {cat::PV_L3C, 3},  // first-generation MERIDO
    {cat::PV_L5, 5},                                       // Presvia 2 KASTEL
    {cat::PV_L2A, 2}, {cat::PV_L2B, 2}, {cat::PV_L2C, 2},  // first-generation KASTEL
    {cat::PV_L4, 4},                                       // Presvia 2 LIRA
    {cat::PV_L1A, 1}, {cat::PV_L1B, 1},                    // first-generation LIRA
};
const int16_t kNoEdition = 0;
const int16_t kFirstGenerationLira = 1;

// What each level hands to the installer, indexed by level.
struct Edition {
    const char* word;      // QKVERSION
    const char* presence;  // written "YES"
};
const Edition kEditions[] = {
    {nullptr, nullptr},          // 0: none
    {"LIRA", "QKHAS_LIRA"},      // 1
    {"KASTEL", "QKHAS_KASTEL"},  // 2
    {"MERIDO", "QKHAS_MERIDO"},  // 3
    {"LIRA", "QKHAS_LIRA"},      // 4
    {"KASTEL", "QKHAS_KASTEL"},  // 5
    {"MERIDO", "QKHAS_MERIDO"},  // 6
};

// The Presvia key's default value (the installed disc's GUID) is read into 64 bytes.
const uint32_t kDiscGuidCapacity = 64;

}  // namespace

int16_t body::CheckPresviaVersion() {
    for (const Rung& rung : kLadder) {
        if (rov::IsInstalled(rung.product)) return rung.level;
    }
    return kNoEdition;
}

uint32_t body::GetPresviaPacks(plat::InstallerHandle session) {
    int16_t level = body::CheckPresviaVersion();
    if (level != kNoEdition) rov::WriteProperty(session, kEditions[level].presence, "YES");
    return 0;
}

uint32_t body::GetPresviaVersion(plat::InstallerHandle session) {
    // The key is opened first and kept open across the ladder; a missing key only
    // means LIRANOVA cannot be recognised.
    rov::KeyHolder key;
    bool key_open = key.Open(plat::RegRoot::LocalMachine, cat::kPresviaKey, plat::kKeyRead);

    int16_t level = body::CheckPresviaVersion();
    if (level == kNoEdition) return 0;
    rov::WriteProperty(session, "QKVERSION", kEditions[level].word);

    // Only a first-generation LIRA is tested for the LIRANOVA disc, and the GUID
    // must match exactly (case-sensitive).
    if (level == kFirstGenerationLira && key_open) {
        char disc[kDiscGuidCapacity];
        if (rov::ReadRegText(key.get(), nullptr, disc, sizeof(disc)) &&
            rov::TextEqual(disc, cat::kDiscGuid[cat::DISC_I])) {
            rov::WriteProperty(session, "QKVERSION", "LIRANOVA");
        }
    }
    return 0;
}
