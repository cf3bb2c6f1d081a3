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

// The disc identifier text of a disc, such as "DISCIDW".
extern const char* const kDiscId[kDiscCount];

// The maker's registry keys, under HKEY_LOCAL_MACHINE.
extern const char kPresviaKey[];
extern const char kVantyxKeyKey[];
extern const char kVantyxDemoKey[];
extern const char kZolvikKey[];

}  // namespace cat
