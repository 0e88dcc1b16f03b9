/*
 * Copies text by whole characters, so a cut never leaves half of a double-byte pair.
 */
#include "api/BoundedText.h"

#include <windows.h>

#include <cstring>

void CopyTextBounded(char* out, unsigned int size, const char* text) {
    const char* end = text;
    for (;;) {
        if (!*end) break;
        const char* next = CharNextA(end);
        // With size 4, "abcdef" stops after 3 bytes, but two double-byte characters stop after 2,
        // since the second would end at byte 4.
        if (static_cast<size_t>(next - text) > size - 1) break;
        end = next;
    }
    const size_t count = static_cast<size_t>(end - text);
    std::memcpy(out, text, count);
    out[count] = '\0';
}
