/* The maker's site on the loopback address, for the Wine tests:
 *
 *   site_server.exe PORT EVENT
 *
 * listens on 127.0.0.1:PORT, signals the inherited event EVENT (a handle
 * value in decimal), then takes each connection and closes it at once, so the
 * backlog never fills however many checks a test makes; it runs until it is
 * ended.  Always a 64-bit program: a socket listener in a 32-bit process
 * under qemu hangs.
 */
#include <winsock2.h>
#include <windows.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    int port = atoi(argv[1]);
    HANDLE ready = (HANDLE)(UINT_PTR)_strtoui64(argv[2], NULL, 10);
    WSADATA data;
    if (port <= 0 || port > 65535 || WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    BOOL reuse = TRUE;
    if (s == INVALID_SOCKET) return 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, (const char*)&reuse, sizeof reuse);
    if (bind(s, (struct sockaddr*)&address, sizeof address) != 0 || listen(s, 64) != 0) return 1;
    SetEvent(ready);
    for (;;) {
        SOCKET c = accept(s, NULL, NULL);
        if (c != INVALID_SOCKET) closesocket(c);
    }
}
