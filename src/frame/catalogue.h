// The catalogue: fixed identifiers of the maker's products.
//
// Product codes, window classes, disc GUIDs, set names, profile file names and
// site addresses are build data (catalogue_data.h, generated from the data file);
// the identifiers below are the library's own and never change.
#pragma once

#include "catalogue_data.h"

namespace cat {

// Application identifiers a package puts into QKAPPLICATION.
enum Application : unsigned char {
    CLA_PRESVIA,
    CLA_ZOLVIK,
    CLA_VANTYX_KEY,
    CLA_VANTYX_2,
    CLA_HOLTRUN,
    CLA_HOLTRUN_EXPRESS,
    CLA_HOLTRUN_HD,
    CLA_MARQUEL,
    CLA_MARQUEL_PLAYER,
    kApplicationCount
};

// How an application's main window is found when it must close: by its window
// class (any title), by its whole title (any class), or not at all.
enum class MainWindowBy : unsigned char { None, Class, Title };

struct MainWindow {
    MainWindowBy by;
    WindowClass window_class;  // with MainWindowBy::Class
    const char* title;         // with MainWindowBy::Title
};

struct ApplicationInfo {
    const char* id;           // as the package writes it, compared without regard to case
    const char* update_name;  // the update client's application key name
    MainWindow main_window;
};

extern const ApplicationInfo kApplications[kApplicationCount];

// The identifier of an application, such as "CLA_MARQUEL".
inline const char* ApplicationId(Application app) { return kApplications[app].id; }

// Installer projects a package names in QK_WISE_PROJECT, compared without
// regard to case; listed in the order the new-user page tests them.
enum Project : unsigned char {
    WP_VANTYXBIN_WSI,
    WP_VANTYX2BIN_WSI,
    WP_KTL1_WSI,
    WP_KTL2_WSI,
    WP_KTL3_WSI,
    WP_KTL4_WSI,
    WP_HOLTRUN_WSI,
    WP_HOLTRUNEXPRESS_WSI,
    WP_HOLTRUN_JPN_WSI,
    WP_HOLTRUNHD_WSI,
    WP_PV2CONTENTPACK1_WSI,
    kProjectCount
};

extern const char* const kProjectId[kProjectCount];

// The disc identifier text of a disc, such as "DISCIDW".
extern const char* const kDiscId[kDiscCount];

// The registry keys the entries read and write. Under HKEY_LOCAL_MACHINE: the
// maker's products, the .NET Framework 1.1 setup record, and the update
// client's keys (one per application below kUpdateAppsKey).
extern const char kPresviaKey[];
extern const char kVantyxKeyKey[];
extern const char kVantyxDemoKey[];
extern const char kZolvikKey[];
extern const char kDotNet11Key[];
extern const char kUpdateAppsKey[];
// Under HKEY_CLASSES_ROOT: the shell key of Holtrun's project-file class.
extern const char kHoltrunProjectShellKey[];

}  // namespace cat
