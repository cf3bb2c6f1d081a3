// Code pages of the simulated machine: 1252 (single-byte) and 932 (double-byte,
// lead bytes 0x81-0x9F and 0xE0-0xFC; trail bytes include 0x5C and letters).
#include "platform/text.h"
#include "sim/machine.h"

namespace plat {

bool IsLeadByte(unsigned char c) {
    if (sim::current().code_page() != 932) return false;
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

unsigned char UpperChar(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    if (sim::current().code_page() == 1252 && c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<unsigned char>(c - 0x20);
    }
    return c;
}

}  // namespace plat
