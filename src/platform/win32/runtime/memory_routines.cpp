// The four memory routines GCC may call on its own (struct copies, large
// zero-initialisations, comparisons it expands) even where the code calls none
// of them. The DLL links no C runtime, so it brings its own: byte loops, as the
// blocks involved are small path and text buffers.
//
// Linked into the Windows DLL only; the native tests and fuzz targets use their
// C library's. Compiled with -fno-builtin and without loop-pattern distribution
// (cmake/Windows.cmake), or GCC would turn these loops back into calls of
// themselves.
#include <stddef.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t count) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    while (count-- != 0) *to++ = *from++;
    return destination;
}

// Copies backwards when the destination starts inside the source, so an
// overlapping copy reads each byte before it is overwritten.
void* memmove(void* destination, const void* source, size_t count) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    const unsigned char* from = static_cast<const unsigned char*>(source);
    if (to > from && to < from + count) {
        while (count != 0) {
            --count;
            to[count] = from[count];
        }
    } else {
        while (count-- != 0) *to++ = *from++;
    }
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    unsigned char* to = static_cast<unsigned char*>(destination);
    while (count-- != 0) *to++ = static_cast<unsigned char>(value);
    return destination;
}

int memcmp(const void* left, const void* right, size_t count) {
    const unsigned char* a = static_cast<const unsigned char*>(left);
    const unsigned char* b = static_cast<const unsigned char*>(right);
    for (; count != 0; --count, ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
    }
    return 0;
}

}  // extern "C"
