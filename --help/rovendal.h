/* Rovendal.dll: every export, for C and C++ hosts, 32- and 64-bit.
 *
 * Link with the import library that ships beside the DLL (Rovendal.lib for
 * MinGW and Microsoft linkers alike); the library binds each function to its
 * decorated export name (_Name@N).  Custom actions take the installer handle
 * (MSIHANDLE) and always return 0; plain entries take 8-bit texts in the
 * system code page.  A text result stays valid until the same entry is
 * called again.
 *
 * Made by tools/gen_entries.py from src/frame/entries.list. */
#ifndef ROVENDAL_H
#define ROVENDAL_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32) && !defined(ROVENDAL_API)
#define ROVENDAL_API __declspec(dllimport)
#elif !defined(ROVENDAL_API)
#define ROVENDAL_API
#endif
#if defined(_WIN32) && !defined(ROVENDAL_CALL)
#define ROVENDAL_CALL __stdcall
#elif !defined(ROVENDAL_CALL)
#define ROVENDAL_CALL
#endif

/* install state */
/* writes QKVERSION; QKVERSION = "1" when Vantyx Key is installed and its key opens for writing */
ROVENDAL_API unsigned int ROVENDAL_CALL GetVantyxInstallState(unsigned long hInstall);
/* result: 1 installed, 0 not */
ROVENDAL_API short ROVENDAL_CALL GetMarquelInstallState(void);
/* reads QKAPPLICATION; writes QK_INSTALLED; QK_INSTALLED = "1" for CLA_MARQUEL / CLA_HOLTRUN_HD when installed */
ROVENDAL_API unsigned int ROVENDAL_CALL GetProductInstallState(unsigned long hInstall);
/* result: 1 installed, 0 not */
ROVENDAL_API short ROVENDAL_CALL GetProductInstallStateWSE(const char* text);
/* writes QKINSTALLED; QKINSTALLED = "1" when Zolvik Free is installed */
ROVENDAL_API unsigned int ROVENDAL_CALL GetZolvikFreeInstallState(unsigned long hInstall);
/* result: 1 installed, 0 not */
ROVENDAL_API int ROVENDAL_CALL TarnwickInstalled(const char* text);
/* result: 1 or 0 */
ROVENDAL_API int ROVENDAL_CALL IsPVKastel_1_3_Installed(void);
/* reads QKAPPLICATION; writes QKHAS_PVDEMO, QKHAS_PV2DEMO; QKHAS_PVDEMO = "YES", or else QKHAS_PV2DEMO = "YES" */
ROVENDAL_API unsigned int ROVENDAL_CALL GetExistProductPacks(unsigned long hInstall);
/* result: 1 installed locally, 0 not */
ROVENDAL_API int ROVENDAL_CALL VANTYXFeatureCheck(const char* text1, const char* text2);

/* presvia edition */
/* result: Presvia edition level 0 to 6 */
ROVENDAL_API short ROVENDAL_CALL CheckPresviaVersion(void);
/* writes QKHAS_MERIDO, QKHAS_KASTEL, QKHAS_LIRA; QKHAS_MERIDO, QKHAS_KASTEL or QKHAS_LIRA = "YES" for the level's edition */
ROVENDAL_API unsigned int ROVENDAL_CALL GetPresviaPacks(unsigned long hInstall);
/* writes QKVERSION; QKVERSION = "MERIDO", "KASTEL", "LIRA" or "LIRANOVA" */
ROVENDAL_API unsigned int ROVENDAL_CALL GetPresviaVersion(unsigned long hInstall);

/* disc id */
/* reads SourceDir; writes QKDISCID; QKDISCID = the disc identifier ("DISCIDW" ...), always written, empty when none is found */
ROVENDAL_API unsigned int ROVENDAL_CALL ReadDiscId(unsigned long hInstall);

/* version checks */
/* writes QKInstallDir, QKPVVersion6Plus; QKInstallDir = Presvia's "AppDir" before "Bin"; QKPVVersion6Plus = "1" for file versions 1.6, 1.7 and 2 */
ROVENDAL_API unsigned int ROVENDAL_CALL CheckAppVersion(unsigned long hInstall);
/* writes QKUPDATEBIN, QKPatchFirst; Presvia 2.0/2.1: QKUPDATEBIN = "true" at product build 1574, else QKPatchFirst = "1" */
ROVENDAL_API unsigned int ROVENDAL_CALL CheckPV2VersionNumber(unsigned long hInstall);
/* result: 1 for Presvia 2.0/2.1 below build 1574, else 0 */
ROVENDAL_API int ROVENDAL_CALL CheckPV2VersionNumberWSE(void);
/* writes QK_ALLOW_DIR; QK_ALLOW_DIR = "true" when VANTYX 2 is installed or VANTYX.exe's product build is 2230 or later */
ROVENDAL_API unsigned int ROVENDAL_CALL CheckVANTYXVersionNumber(unsigned long hInstall);
/* writes QKPRODUCT; QKPRODUCT = "PAL" when the Vantyx Key "JackMode" is exactly "PAL" */
ROVENDAL_API unsigned int ROVENDAL_CALL VANTYX2TypeSelected(unsigned long hInstall);

/* directx */
/* writes QKDirectX; QKDirectX = "9" when DirectX 9.0c or later is found (d3d9.dll revision 903 or higher); never cleared */
ROVENDAL_API unsigned int ROVENDAL_CALL IsDX9Installed(unsigned long hInstall);
/* result: 1 when d3d9.dll exists in the system directory, 0 not */
ROVENDAL_API short ROVENDAL_CALL IsDX9Exists(void);

/* dotnet */
/* writes QKDotNet; QKDotNet = "Installed" when .NET Framework 1.1 is installed, else removed */
ROVENDAL_API unsigned int ROVENDAL_CALL IsDotNetInstalled(unsigned long hInstall);
/* result: 1 .NET Framework 1.1 installed, 0 not */
ROVENDAL_API short ROVENDAL_CALL IsDotNetExists(void);

/* font flag */
/* writes LARGEFONTS; LARGEFONTS = "1" at 120 × 120 pixels per inch, else removed; untouched without a device context */
ROVENDAL_API unsigned int ROVENDAL_CALL SetFontFlag(unsigned long hInstall);

/* internet */
/* writes QKINTERNET; QKINTERNET = "1" when the maker's site answers, else "0" (always written) */
ROVENDAL_API unsigned int ROVENDAL_CALL CheckInternetConnection(unsigned long hInstall);
/* writes QKINTERNET; QKINTERNET as _CheckInternetConnection@4, after opening an Internet handle; untouched when none opens */
ROVENDAL_API unsigned int ROVENDAL_CALL ConnectToInternet(unsigned long hInstall);

/* folders */
/* result: the folder's path (made if missing); empty for any other name or a failed query */
ROVENDAL_API const char* ROVENDAL_CALL GetUserAppDir(const char* text);
/* result: the program-files path; empty when the shell cannot give it */
ROVENDAL_API const char* ROVENDAL_CALL GetProgramFilesDir(void);

#ifdef __cplusplus
}
#endif

#endif /* ROVENDAL_H */
