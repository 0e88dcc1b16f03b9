// What the benchmark programs share: a clock, the statistics they print, and the file-system
// floors that every figure is set against, measured in the same run and folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

double Now();  // seconds, from the performance counter
double Median(std::vector<double> values);
double Fastest(const std::vector<double>& values);

// Prints "<program>: <what> failed" and ends the program with 1.
[[noreturn]] void Fail(const char* what);

unsigned long FileSize(const std::string& path);  // 0 when the file cannot be read

// The floor of any durable change: write a file of bytes beside target, flush it and rename it
// over target.
void FloorChange(const std::string& target, const std::vector<uint8_t>& bytes);
// The floor of any read: open target, read it into buffer, close it.
void FloorRead(const std::string& target, std::vector<uint8_t>& buffer);

// A create and a listing, each against its floor on a file of the database's size.
struct FloorFigures {
    unsigned long records;
    unsigned long fileSize;
    double create, changeFloor, listing, readFloor;  // medians, in seconds
    double fastestChangeRatio, fastestReadRatio;     // the fastest run of each, in ratio
};

// Times `repetitions` rounds of: create, undo (untimed, so that every round finds the same
// database), the change floor, list, the read floor; interleaved, so that a slow patch of the disk
// weighs on both sides alike. The floors work on floorPath, a file of the size of the database
// at databasePath, which is removed at the end.
FloorFigures MeasureAgainstFloors(unsigned long records, const std::string& databasePath,
                                  const std::string& floorPath, int repetitions,
                                  const std::function<void()>& create,
                                  const std::function<void()>& undo,
                                  const std::function<void()>& list);

void PrintFloorHeader(const char* recordsColumn);
void PrintFloorFigures(const FloorFigures& figures);

}  // namespace bench
