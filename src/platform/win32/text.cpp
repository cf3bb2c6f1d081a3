// ANSI code page character classes: kernel32 and user32 answer for the system's
// code page, double-byte ones included.
#include <windows.h>

#include "platform/text.h"

namespace plat {

bool IsLeadByte(unsigned char c) { return IsDBCSLeadByte(c) != FALSE; }

unsigned char UpperChar(unsigned char c) {
    char one = static_cast<char>(c);
    CharUpperBuffA(&one, 1);
    return static_cast<unsigned char>(one);
}

}  // namespace plat
