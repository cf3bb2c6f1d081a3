#include "frame/text.h"

#include "platform/text.h"

namespace rov {

namespace {

// Length of the character at p: 2 for a lead byte followed by a trail byte, else 1.
// A lead byte at the very end of the text stands alone.
inline uint32_t CharLength(const char* p) {
    return (plat::IsLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0') ? 2 : 1;
}

}  // namespace

uint32_t TextLength(const char* text) {
    uint32_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

bool TextEqual(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

bool TextEqualNoCase(const char* a, const char* b) {
    while (*a != '\0' && *b != '\0') {
        uint32_t la = CharLength(a);
        uint32_t lb = CharLength(b);
        if (la != lb) return false;
        if (la == 2) {
            if (a[0] != b[0] || a[1] != b[1]) return false;
        } else if (plat::UpperChar(static_cast<unsigned char>(*a)) != plat::UpperChar(static_cast<unsigned char>(*b))) {
            return false;
        }
        a += la;
        b += lb;
    }
    return *a == '\0' && *b == '\0';
}

bool TextEndsWithNoCase(const char* text, const char* suffix) {
    uint32_t length = TextLength(text);
    uint32_t wanted = TextLength(suffix);
    if (wanted > length) return false;
    const char* start = text + (length - wanted);
    for (const char* p = text; p <= start; p += CharLength(p)) {
        if (p == start) return TextEqualNoCase(p, suffix);
        if (*p == '\0') break;
    }
    return false;
}

const char* TextFind(const char* haystack, const char* needle) {
    uint32_t n = TextLength(needle);
    for (const char* p = haystack; *p != '\0'; p += CharLength(p)) {
        uint32_t i = 0;
        while (i < n && p[i] != '\0' && p[i] == needle[i]) ++i;
        if (i == n) return p;
    }
    return n == 0 ? haystack : nullptr;
}

const char* TextFindLast(const char* text, char c) {
    const char* last = nullptr;
    for (const char* p = text; *p != '\0'; p += CharLength(p)) {
        if (*p == c && CharLength(p) == 1) last = p;
    }
    return last;
}

void TextUpper(char* text) {
    for (char* p = text; *p != '\0'; p += CharLength(p)) {
        if (CharLength(p) == 1) *p = static_cast<char>(plat::UpperChar(static_cast<unsigned char>(*p)));
    }
}

uint32_t TextFitLength(const char* text, uint32_t limit) {
    uint32_t n = 0;
    while (text[n] != '\0' && n + CharLength(text + n) <= limit) n += CharLength(text + n);
    return n;
}

bool TextCopyPrefix(char* dest, uint32_t capacity, const char* source, uint32_t count) {
    if (capacity == 0) return false;
    if (count >= capacity) {
        dest[0] = '\0';
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) dest[i] = source[i];
    dest[count] = '\0';
    return true;
}

bool TextCopy(char* dest, uint32_t capacity, const char* source) {
    return TextCopyPrefix(dest, capacity, source, TextLength(source));
}

bool TextAppend(char* dest, uint32_t capacity, const char* source) {
    uint32_t used = TextLength(dest);
    uint32_t add = TextLength(source);
    if (used + add >= capacity) {
        if (capacity > 0) dest[0] = '\0';
        return false;
    }
    for (uint32_t i = 0; i <= add; ++i) dest[used + i] = source[i];
    return true;
}

bool TextJoin(char* dest, uint32_t capacity, const char* const* pieces, uint32_t count) {
    if (capacity == 0) return false;
    dest[0] = '\0';
    for (uint32_t i = 0; i < count; ++i) {
        if (!TextAppend(dest, capacity, pieces[i])) return false;
    }
    return true;
}

}  // namespace rov
