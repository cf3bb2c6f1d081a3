/* A setup author's own host: the shipped header and import library only, no
 * LoadLibrary.  Calls one entry of each result width and a custom action
 * without an installation, and says what each gave.
 *
 *   header_host.exe      (Rovendal.dll on the search path)
 *
 * Last line: "header host: N failed". */
#include <stdio.h>
#include <string.h>

#include "rovendal.h"

int main(void) {
    int failed = 0;
    short marquel = GetMarquelInstallState();
    int tarnwick = TarnwickInstalled("{0D1E2F30-4152-6374-8596-A7B8C9DAEBFC}");
    const char* folder = GetProgramFilesDir();
    const char* unknown = GetUserAppDir("NO_SUCH_FOLDER");
    unsigned int status = GetVantyxInstallState(0);

    printf("GetMarquelInstallState() = %d\n", marquel);
    printf("TarnwickInstalled(unknown product) = %d\n", tarnwick);
    printf("GetProgramFilesDir() = %s\n", folder ? folder : "(null)");
    printf("GetVantyxInstallState(0) = %u\n", status);
    if (marquel != 0 || tarnwick != 0) {
        printf("FAIL a product nobody installed counts as installed\n");
        ++failed;
    }
    if (!folder || strstr(folder, "Program Files") == NULL) {
        printf("FAIL no program-files folder handed back\n");
        ++failed;
    }
    if (!unknown || unknown[0] != '\0') {
        printf("FAIL an unknown folder name gave \"%s\", not an empty text\n", unknown ? unknown : "(null)");
        ++failed;
    }
    if (status != 0) {
        printf("FAIL a custom action returned %u\n", status);
        ++failed;
    }
    printf("header host: %d failed\n", failed);
    return failed ? 1 : 0;
}
