// Single reads and writes that must move exactly the bytes asked for.
#pragma once

#include <windows.h>

// One WriteFile of all size bytes; false when it fails or falls short.
inline bool WriteWhole(HANDLE file, const void* data, unsigned long size) {
    DWORD written = 0;
    return WriteFile(file, data, size, &written, nullptr) && written == size;
}

// One ReadFile that delivers exactly size bytes; false when it fails or delivers another count.
inline bool ReadExactly(HANDLE file, void* buffer, unsigned long size) {
    DWORD read = 0;
    return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}
