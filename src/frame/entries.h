// Every exported entry, in one list.
//
// ROV_ENTRIES(X) calls X(name, argument bytes, kind) once per entry; the kinds are
//   CA      custom action: uint32_t (InstallerHandle), always 0
//   I16_0   plain, no argument, 16-bit result
//   I16_1   plain, one text, 16-bit result
//   I32_0   plain, no argument, 32-bit result
//   I32_1   plain, one text, 32-bit result
//   I32_2   plain, two texts, 32-bit result
//   TXT_0   plain, no argument, text result
//   TXT_1   plain, one text, text result
// The module-definition file exports each as "_name@bytes"; tests and hosts use
// the list to find and call them.
#pragma once

#include "platform/types.h"

#define ROV_ENTRIES(X)                           \
    X(GetVantyxInstallState, 4, CA)              \
    X(GetMarquelInstallState, 0, I16_0)          \
    X(GetProductInstallState, 4, CA)             \
    X(GetProductInstallStateWSE, 4, I16_1)       \
    X(GetZolvikFreeInstallState, 4, CA)          \
    X(TarnwickInstalled, 4, I32_1)               \
    X(IsPVKastel_1_3_Installed, 0, I32_0)        \
    X(GetExistProductPacks, 4, CA)               \
    X(VANTYXFeatureCheck, 8, I32_2)              \
    X(CheckPresviaVersion, 0, I16_0)             \
    X(GetPresviaPacks, 4, CA)                    \
    X(GetPresviaVersion, 4, CA)                  \
    X(ReadDiscId, 4, CA)                         \
    X(CheckAppVersion, 4, CA)                    \
    X(CheckPV2VersionNumber, 4, CA)              \
    X(CheckPV2VersionNumberWSE, 0, I32_0)        \
    X(CheckVANTYXVersionNumber, 4, CA)           \
    X(VANTYX2TypeSelected, 4, CA)                \
    /* prereq/directx.cpp */                     \
    X(IsDX9Installed, 4, CA)                     \
    X(IsDX9Exists, 0, I16_0)                     \
    /* prereq/dotnet.cpp */                      \
    X(IsDotNetInstalled, 4, CA)                  \
    X(IsDotNetExists, 0, I16_0)                  \
    /* prereq/font_flag.cpp */                   \
    X(SetFontFlag, 4, CA)                        \
    /* prereq/internet.cpp */                    \
    X(CheckInternetConnection, 4, CA)            \
    X(ConnectToInternet, 4, CA)                  \
    /* prereq/folders.cpp */                     \
    X(GetUserAppDir, 4, TXT_1)                   \
    X(GetProgramFilesDir, 0, TXT_0)              \
    /* adjust/hide_folders.cpp */                \
    X(HideProjectDirectories, 4, CA)             \
    X(HidePVElementsDirectories, 4, CA)          \
    X(HideElementDirectories, 4, CA)             \
    /* adjust/profile_stamp.cpp */               \
    X(ModifyFileTime, 4, CA)                     \
    /* adjust/holtrun_cleanup.cpp */             \
    X(DeleteHoltrunRegKey, 4, CA)                \
    X(DeleteHoltrunKeyboardShortcuts, 4, I16_1)  \
    /* adjust/cached_package.cpp */              \
    X(RemoveBinFile, 4, CA)                      \
    /* adjust/defrag.cpp */                      \
    X(RunDefrag, 4, CA)

#define ROV_SIGNATURE_CA(name) uint32_t ROV_ENTRY name(plat::InstallerHandle session)
#define ROV_SIGNATURE_I16_0(name) int16_t ROV_ENTRY name()
#define ROV_SIGNATURE_I16_1(name) int16_t ROV_ENTRY name(const char* text)
#define ROV_SIGNATURE_I32_0(name) int32_t ROV_ENTRY name()
#define ROV_SIGNATURE_I32_1(name) int32_t ROV_ENTRY name(const char* text)
#define ROV_SIGNATURE_I32_2(name) int32_t ROV_ENTRY name(const char* text1, const char* text2)
#define ROV_SIGNATURE_TXT_0(name) const char* ROV_ENTRY name()
#define ROV_SIGNATURE_TXT_1(name) const char* ROV_ENTRY name(const char* text)

#define ROV_DECLARE_ENTRY(name, bytes, kind) extern "C" ROV_SIGNATURE_##kind(name);
ROV_ENTRIES(ROV_DECLARE_ENTRY)
#undef ROV_DECLARE_ENTRY
