// Made by tools/gen_entries.py from src/frame/entries.list: edit the list, not this file.
#pragma once

// X(name, argument bytes, kind)
#define ROV_ENTRIES(X) \
    X(GetVantyxInstallState, 4, CA) \
    X(GetMarquelInstallState, 0, I16_0) \
    X(GetProductInstallState, 4, CA) \
    X(GetProductInstallStateWSE, 4, I16_1) \
    X(GetZolvikFreeInstallState, 4, CA) \
    X(TarnwickInstalled, 4, I32_1) \
    X(IsPVKastel_1_3_Installed, 0, I32_0) \
    X(GetExistProductPacks, 4, CA) \
    X(VANTYXFeatureCheck, 8, I32_2) \
    X(CheckPresviaVersion, 0, I16_0) \
    X(GetPresviaPacks, 4, CA) \
    X(GetPresviaVersion, 4, CA) \
    X(ReadDiscId, 4, CA) \
    X(CheckAppVersion, 4, CA) \
    X(CheckPV2VersionNumber, 4, CA) \
    X(CheckPV2VersionNumberWSE, 0, I32_0) \
    X(CheckVANTYXVersionNumber, 4, CA) \
    X(VANTYX2TypeSelected, 4, CA) \
    X(IsDX9Installed, 4, CA) \
    X(IsDX9Exists, 0, I16_0) \
    X(IsDotNetInstalled, 4, CA) \
    X(IsDotNetExists, 0, I16_0) \
    X(SetFontFlag, 4, CA) \
    X(CheckInternetConnection, 4, CA) \
    X(ConnectToInternet, 4, CA) \
    X(GetUserAppDir, 4, TXT_1) \
    X(GetProgramFilesDir, 0, TXT_0) \


// X(name, bytes, kind, reads, writes, changes, blocks): reads and writes are
// comma-separated property names, changes the bits of src/host/entry_info.h,
// blocks empty when the entry returns at once.
#define ROV_ENTRY_DETAILS(X) \
    X(GetVantyxInstallState, 4, CA, "", "QKVERSION", 0u, "") \
    X(GetMarquelInstallState, 0, I16_0, "", "", 0u, "") \
    X(GetProductInstallState, 4, CA, "QKAPPLICATION", "QK_INSTALLED", 0u, "") \
    X(GetProductInstallStateWSE, 4, I16_1, "", "", 0u, "") \
    X(GetZolvikFreeInstallState, 4, CA, "", "QKINSTALLED", 0u, "") \
    X(TarnwickInstalled, 4, I32_1, "", "", 0u, "") \
    X(IsPVKastel_1_3_Installed, 0, I32_0, "", "", 0u, "") \
    X(GetExistProductPacks, 4, CA, "QKAPPLICATION", "QKHAS_PVDEMO,QKHAS_PV2DEMO", 0u, "") \
    X(VANTYXFeatureCheck, 8, I32_2, "", "", 0u, "") \
    X(CheckPresviaVersion, 0, I16_0, "", "", 0u, "") \
    X(GetPresviaPacks, 4, CA, "", "QKHAS_MERIDO,QKHAS_KASTEL,QKHAS_LIRA", 0u, "") \
    X(GetPresviaVersion, 4, CA, "", "QKVERSION", 0u, "") \
    X(ReadDiscId, 4, CA, "SourceDir", "QKDISCID", 0u, "") \
    X(CheckAppVersion, 4, CA, "", "QKInstallDir,QKPVVersion6Plus", 0u, "") \
    X(CheckPV2VersionNumber, 4, CA, "", "QKUPDATEBIN,QKPatchFirst", 0u, "") \
    X(CheckPV2VersionNumberWSE, 0, I32_0, "", "", 0u, "") \
    X(CheckVANTYXVersionNumber, 4, CA, "", "QK_ALLOW_DIR", 0u, "") \
    X(VANTYX2TypeSelected, 4, CA, "", "QKPRODUCT", 0u, "") \
    X(IsDX9Installed, 4, CA, "", "QKDirectX", 0u, "") \
    X(IsDX9Exists, 0, I16_0, "", "", 0u, "") \
    X(IsDotNetInstalled, 4, CA, "", "QKDotNet", 0u, "") \
    X(IsDotNetExists, 0, I16_0, "", "", 0u, "") \
    X(SetFontFlag, 4, CA, "", "LARGEFONTS", 0u, "") \
    X(CheckInternetConnection, 4, CA, "", "QKINTERNET", 0u, "until the maker's site answers or the connection attempt times out") \
    X(ConnectToInternet, 4, CA, "", "QKINTERNET", 0u, "until the maker's site answers or the connection attempt times out") \
    X(GetUserAppDir, 4, TXT_1, "", "", 1u, "") \
    X(GetProgramFilesDir, 0, TXT_0, "", "", 0u, "") \

