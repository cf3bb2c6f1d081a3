/* Stands in for a running program in the process list: it waits until it is ended. */
#include <windows.h>

int main(void) {
    Sleep(INFINITE);
    return 0;
}
