/*
 * Times profile operations against plain file operations on as many bytes as the database holds,
 * the floor that the disk itself sets. MeasureAgainstFloors interleaves both kinds in every round,
 * so that a change in machine load touches them alike, and reduces the timings to a FloorFigures
 * for the print functions. A floor step that fails ends the process through Fail, as its timing
 * would mean nothing.
 */
#include "bench/BenchSupport.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/UniqueHandle.h"

namespace bench {

double Now() {
    // The counter's frequency is fixed while the system runs, so it is asked for once.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

// Takes a copy because it sorts. An even count gives the upper middle value: 1, 2, 3, 4 yields
// index 2, which is 3. The list must not be empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Fastest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

void Fail(const char* what) {
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof(program));
    const char* name = std::strrchr(program, '\\');
    std::fprintf(stderr, "%s: %s failed\n", name ? name + 1 : program, what);
    std::exit(1);
}

// Gives the low 32 bits of the size, and 0 also when the attributes cannot be read.
unsigned long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
}

void FloorChange(const std::string& target, const std::vector<uint8_t>& bytes) {
    const std::string next = target + ".new";
    {
        win32::UniqueFile file(CreateFileA(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        // The flush makes the floor include the write to the disk, not just the copy into the
        // system's cache.
        if (!file || !WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
            !FlushFileBuffers(file.get())) {
            Fail("floor write");
        }
    }
    // The block above has closed the file by now; opened without sharing, it could not be renamed
    // while its handle stood.
    if (!MoveFileExA(next.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Fail("floor rename");
    }
}

void FloorRead(const std::string& target, std::vector<uint8_t>& buffer) {
    win32::UniqueFile file(CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD read = 0;
    if (!file || !ReadFile(file.get(), buffer.data(), DWORD(buffer.size()), &read, nullptr)) {
        Fail("floor read");
    }
}

FloorFigures MeasureAgainstFloors(unsigned long records, const std::string& databasePath,
                                  const std::string& floorPath, int repetitions,
                                  const std::function<void()>& create,
                                  const std::function<void()>& undo,
                                  const std::function<void()>& list) {
    FloorFigures figures{records, FileSize(databasePath), 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> bytes(figures.fileSize, 0xA5);
    // One byte more than the file, so the buffer is never empty, even for a size of 0.
    std::vector<uint8_t> readBuffer(figures.fileSize + 1);
    // Creates the floor file before timing starts, so that the first timed change replaces a file
    // as the later ones do.
    FloorChange(floorPath, bytes);

    std::vector<double> creates, changeFloors, listings, readFloors;
    for (int i = 0; i < repetitions; ++i) {
        double start = Now();
        create();
        creates.push_back(Now() - start);
        // Outside the timed span; it takes the new record back so that the next round starts from
        // the same database.
        undo();

        start = Now();
        FloorChange(floorPath, bytes);
        changeFloors.push_back(Now() - start);

        start = Now();
        list();
        listings.push_back(Now() - start);

        start = Now();
        FloorRead(floorPath, readBuffer);
        readFloors.push_back(Now() - start);
    }
    DeleteFileA(floorPath.c_str());

    figures.create = Median(creates);
    figures.changeFloor = Median(changeFloors);
    figures.listing = Median(listings);
    figures.readFloor = Median(readFloors);
    // Disturbances only add time, so the fastest runs come closest to the true cost. Creates of 4,
    // 5 and 6 ms against floors of 1, 2 and 4 ms give 4 / 1 = 4 here, while the medians give 5 / 2
    // = 2.5.
    figures.fastestChangeRatio = Fastest(creates) / Fastest(changeFloors);
    figures.fastestReadRatio = Fastest(listings) / Fastest(readFloors);
    return figures;
}

void PrintFloorHeader(const char* recordsColumn) {
    std::printf("%8s %7s | %9s %8s %5s %7s | %7s %8s %5s %7s\n", recordsColumn, "file B",
                "create ms", "floor ms", "ratio", "fastest", "list ms", "floor ms", "ratio",
                "fastest");
}

// Times are kept in seconds and printed in milliseconds; field widths must match those in
// PrintFloorHeader.
void PrintFloorFigures(const FloorFigures& f) {
    std::printf("%8lu %7lu | %9.3f %8.3f %5.2f %7.2f | %7.3f %8.3f %5.2f %7.2f\n", f.records,
                f.fileSize, f.create * 1e3, f.changeFloor * 1e3, f.create / f.changeFloor,
                f.fastestChangeRatio, f.listing * 1e3, f.readFloor * 1e3, f.listing / f.readFloor,
                f.fastestReadRatio);
}

}  // namespace bench
