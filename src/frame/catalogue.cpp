#include "frame/catalogue.h"

namespace cat {

namespace {
constexpr MainWindow kNoWindow = {MainWindowBy::None, kWindowClassCount, nullptr};
constexpr MainWindow kHoltrunWindow = {MainWindowBy::Title, kWindowClassCount, "Holtrun"};
constexpr MainWindow ByClass(WindowClass window_class) { return {MainWindowBy::Class, window_class, nullptr}; }
}  // namespace

const ApplicationInfo kApplications[kApplicationCount] = {
    {"CLA_PRESVIA", "Presvia Bin Files", ByClass(WC_PRESVIA)},
    {"CLA_ZOLVIK", "Zolvik", kNoWindow},
    // Vantyx Key and its successor share one main-window class.
    {"CLA_VANTYX_KEY", "Vantyx Program Files", ByClass(WC_VANTYX)},
    {"CLA_VANTYX_2", "VANTYX 2 Program Files", ByClass(WC_VANTYX)},
    // Holtrun's main window is known by its whole title, whatever its class.
    {"CLA_HOLTRUN", "Holtrun", kHoltrunWindow},
    {"CLA_HOLTRUN_EXPRESS", "Holtrun Express", kHoltrunWindow},
    // The HD edition shares the Express edition's update-client key; its window is left alone.
    {"CLA_HOLTRUN_HD", "Holtrun Express", kNoWindow},
    {"CLA_MARQUEL", "Marquel", ByClass(WC_MARQUEL)},
    {"CLA_MARQUEL_PLAYER", "Marquel Player", kNoWindow},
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

// One key per line in this form: the export reference (docs/exports.md) names
// each entry's keys from these lines.
const char kPresviaKey[] = "SOFTWARE\\Quenrow\\Presvia";
const char kVantyxKeyKey[] = "SOFTWARE\\Quenrow\\Vantyx Key";
const char kVantyxDemoKey[] = "SOFTWARE\\Quenrow\\VANTYX Demo";
const char kZolvikKey[] = "SOFTWARE\\Quenrow\\Zolvik";
const char kDotNet11Key[] = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v1.1.4322";
const char kUpdateAppsKey[] = "SOFTWARE\\Wise Solutions\\WiseUpdate\\Apps";
const char kHoltrunProjectShellKey[] = "Holtrun.Project\\shell";

}  // namespace cat
