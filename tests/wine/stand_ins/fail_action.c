/* A custom action that fails the installation, as a later step of a real
 * package may: the installer then rolls back what the script has done. */
#include <windows.h>

__declspec(dllexport) UINT __stdcall FailInstallation(ULONG session) {
    (void)session;
    return ERROR_INSTALL_FAILURE;
}
