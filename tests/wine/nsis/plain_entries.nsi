; An installer as a setup author writes it with the shipped Rovendal.nsh: it
; unpacks the DLL into its plug-ins folder and calls every plain entry through
; the include's macros.  For each call it writes one line to INSTALLER.exe.results
; beside itself, for nsis_check.exe to repeat through the C header:
;
;   call|EXPORT|TEXT1|TEXT2|RESULT|LOADED|ERRORS
;
; LOADED is the library's module handle right after the call (0: unloaded
; again), ERRORS the error flag.  Then the same macros with a library that is
; not there and one that lacks the entry ("missing|..."), the stack as it was
; left ("stack|..."), and "end|" once the installer got that far.
;
;   makensis -DFLAVOUR=x86-unicode -DROVENDAL_KIT=build/win32 -DOUTFILE=... plain_entries.nsi
Target ${FLAVOUR}
!include "${ROVENDAL_KIT}/Rovendal.nsh"

Name "Rovendal NSIS check (${FLAVOUR})"
OutFile "${OUTFILE}"
SilentInstall silent
RequestExecutionLevel admin

; The product a real installation registered, with its one feature.
!define PRODUCT "{0E5A7C00-0000-4000-8000-00000000F021}"
!define UNKNOWN_PRODUCT "{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}"
!define UPDATE_KEY "SOFTWARE\Wise Solutions\WiseUpdate\Apps\Rovendal NSIS"

Var Out
Var Loaded
Var Err

!macro Flag
  IfErrors 0 +3
    StrCpy $Err 1
    Goto +2
  StrCpy $Err 0
!macroend

!macro Record EXPORT TEXT1 TEXT2 RESULT
  !insertmacro Flag
  System::Call 'kernel32::GetModuleHandleW(w "$PLUGINSDIR\Rovendal.dll") p .s'
  Pop $Loaded
  FileWrite $Out "call|${EXPORT}|${TEXT1}|${TEXT2}|${RESULT}|$Loaded|$Err$\r$\n"
!macroend

Section
  !insertmacro Rovendal_Unpack
  FileOpen $Out "$EXEPATH.results" w

  !insertmacro Rovendal_GetMarquelInstallState $0
  !insertmacro Record _GetMarquelInstallState@0 "" "" $0
  !insertmacro Rovendal_GetProductInstallStateWSE $0 "${PRODUCT}"
  !insertmacro Record _GetProductInstallStateWSE@4 "${PRODUCT}" "" $0
  !insertmacro Rovendal_GetProductInstallStateWSE $0 "${UNKNOWN_PRODUCT}"
  !insertmacro Record _GetProductInstallStateWSE@4 "${UNKNOWN_PRODUCT}" "" $0
  !insertmacro Rovendal_TarnwickInstalled $0 "${PRODUCT}"
  !insertmacro Record _TarnwickInstalled@4 "${PRODUCT}" "" $0
  !insertmacro Rovendal_IsPVKastel_1_3_Installed $0
  !insertmacro Record _IsPVKastel_1_3_Installed@0 "" "" $0
  !insertmacro Rovendal_VANTYXFeatureCheck $0 "${PRODUCT}" "Main"
  !insertmacro Record _VANTYXFeatureCheck@8 "${PRODUCT}" "Main" $0
  !insertmacro Rovendal_VANTYXFeatureCheck $0 "${PRODUCT}" "NoSuchFeature"
  !insertmacro Record _VANTYXFeatureCheck@8 "${PRODUCT}" "NoSuchFeature" $0
  !insertmacro Rovendal_CheckPresviaVersion $0
  !insertmacro Record _CheckPresviaVersion@0 "" "" $0
  !insertmacro Rovendal_CheckPV2VersionNumberWSE $0
  !insertmacro Record _CheckPV2VersionNumberWSE@0 "" "" $0
  !insertmacro Rovendal_IsDX9Exists $0
  !insertmacro Record _IsDX9Exists@0 "" "" $0
  !insertmacro Rovendal_IsDotNetExists $0
  !insertmacro Record _IsDotNetExists@0 "" "" $0

  ; One text entry twice in a row: the second call reuses the entry's storage,
  ; so the first result must have been copied already.  (The first line's
  ; error flag is the second call's.)
  !insertmacro Rovendal_GetUserAppDir $R1 "PERSONAL"
  !insertmacro Rovendal_GetUserAppDir $R2 "LOCAL_APPDATA"
  !insertmacro Record _GetUserAppDir@4 "PERSONAL" "" $R1
  !insertmacro Record _GetUserAppDir@4 "LOCAL_APPDATA" "" $R2
  !insertmacro Rovendal_GetUserAppDir $R1 "NO_SUCH_FOLDER"
  !insertmacro Record _GetUserAppDir@4 "NO_SUCH_FOLDER" "" $R1
  !insertmacro Rovendal_GetProgramFilesDir $R1
  !insertmacro Record _GetProgramFilesDir@0 "" "" $R1

  !insertmacro Rovendal_DeleteHoltrunKeyboardShortcuts $0 "RovendalNsis"
  !insertmacro Record _DeleteHoltrunKeyboardShortcuts@4 "RovendalNsis" "" $0
  !insertmacro Rovendal_SetWiseUpdateLastCheckMarquel $0
  !insertmacro Record _SetWiseUpdateLastCheckMarquel@0 "" "" $0
  !insertmacro Rovendal_SetWiseUpdateLastCheckWSE $0 "${UPDATE_KEY}"
  !insertmacro Record _SetWiseUpdateLastCheckWSE@4 "${UPDATE_KEY}" "" $0
  !insertmacro Rovendal_CloseApplication_VantyxKeyToVANTYX_Patch $0
  !insertmacro Record _CloseApplication_VantyxKeyToVANTYX_Patch@0 "" "" $0
  ; A Holtrun window is open: the entry asks, the check answers Cancel (-1).
  !insertmacro Rovendal_CloseHoltrunPatch $0 "Rovendal NSIS"
  !insertmacro Record _CloseHoltrunPatch@4 "Rovendal NSIS" "" $0
  !insertmacro Rovendal_InstallerIdle $0
  !insertmacro Record _InstallerIdle@0 "" "" $0

  ; No library, then a library without the entry: reported, nothing run.
  Push "sentinel"
  !undef ROVENDAL_DLL
  !define ROVENDAL_DLL "$PLUGINSDIR\absent\Rovendal.dll"
  !insertmacro Rovendal_GetMarquelInstallState $0
  !insertmacro Flag
  FileWrite $Out "missing|_GetMarquelInstallState@0|$0|$Err$\r$\n"
  !insertmacro Rovendal_VANTYXFeatureCheck $0 "${PRODUCT}" "Main"
  !insertmacro Flag
  FileWrite $Out "missing|_VANTYXFeatureCheck@8|$0|$Err$\r$\n"
  !undef ROVENDAL_DLL
  !define ROVENDAL_DLL "$SYSDIR\kernel32.dll"
  !insertmacro Rovendal_GetUserAppDir $0 "PERSONAL"
  !insertmacro Flag
  FileWrite $Out "missing|_GetUserAppDir@4|$0|$Err$\r$\n"
  Pop $0
  FileWrite $Out "stack|$0$\r$\n"

  FileWrite $Out "end|$\r$\n"
  FileClose $Out
SectionEnd
