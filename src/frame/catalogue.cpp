#include "frame/catalogue.h"

namespace cat {

const ApplicationInfo kApplications[kApplicationCount] = {
    {"CLA_PRESVIA", "Presvia Bin Files"},
    {"CLA_ZOLVIK", "Zolvik"},
    {"CLA_VANTYX_KEY", "Vantyx Program Files"},
    {"CLA_VANTYX_2", "VANTYX 2 Program Files"},
    {"CLA_HOLTRUN", "Holtrun"},
    {"CLA_HOLTRUN_EXPRESS", "Holtrun Express"},
    // The HD edition shares the Express edition's update-client key.
    {"CLA_HOLTRUN_HD", "Holtrun Express"},
    {"CLA_MARQUEL", "Marquel"},
    {"CLA_MARQUEL_PLAYER", "Marquel Player"},
};

const char* const kProjectId[kProjectCount] = {
    "WP_VANTYXBIN_WSI",
    "WP_VANTYX2BIN_WSI",
    "WP_KTL1_WSI",
    "WP_KTL2_WSI",
    "WP_KTL3_WSI",
    "WP_KTL4_WSI",
    "WP_HOLTRUN_WSI",
    "WP_HOLTRUNEXPRESS_WSI",
    "WP_HOLTRUN_JPN_WSI",
    "WP_HOLTRUNHD_WSI",
    "WP_PV2CONTENTPACK1_WSI",
};

const char* const kDiscId[kDiscCount] = {
    "DISCIDW", "DISCIDI", "DISCIDP", "DISCIDS", "DISCIDCW", "DISCIDCQ", "DISCIDCS",
};

const char kPresviaKey[] = "SOFTWARE\\Quenrow\\Presvia";
const char kVantyxKeyKey[] = "SOFTWARE\\Quenrow\\Vantyx Key";
const char kVantyxDemoKey[] = "SOFTWARE\\Quenrow\\VANTYX Demo";
const char kZolvikKey[] = "SOFTWARE\\Quenrow\\Zolvik";

}  // namespace cat
