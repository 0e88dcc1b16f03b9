// What a create and a listing cost through Corvanel.dll's exported functions, on the all-users
// database at 28 and 1,000 profiles, against floors measured in the same run in the database's
// own folder: for a create, the durable write of a file of the database's size (write it beside,
// flush it, rename it over the old one), which any change of the file must do; for a listing,
// reading that file (open, read, close). Then a create, a count and a list against the system
// calls that each must make (bench/RequiredCalls.h), which is what the library is held to: the
// file floors alone leave out the registry reads, the lock and the trace that no build can skip.
// Also what a new process's first call costs, in which the settings and database libraries are
// bound, the module state is built and the database key is derived.
//   scripts/wine-run --template build/wine/suite build/tests/corvanel_bench.exe [repetitions]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Corvanel.h"
#include "bench/BenchSupport.h"
#include "bench/RequiredCalls.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CorvanelModule.h"
#include "tests/support/Installation.h"

namespace {

using bench::Fail;
using bench::Median;
using bench::Now;
using testsupport::CorvanelApi;
using testsupport::CorvanelModule;

constexpr char kFirstCallSwitch[] = "--first-call";
constexpr int kFirstCallRuns = 5;
// What the library is held to: each call within this of the calls it must make, at 28 profiles.
constexpr double kAimOverRequiredCalls = 1.3;

void Succeeds(unsigned long result, const char* what) {
    if (result != PROFILE_S_OK) Fail(what);
}

WLAN_VOIP_QOS_PROFILE NewProfile() {
    WLAN_VOIP_QOS_PROFILE profile{};
    profile.Codec = G729_8kbps;
    profile.FrameRate = 20;
    profile.UsageModel = VOICE_DATA;
    return profile;
}

unsigned long Count(const CorvanelApi& api) {
    unsigned long count = 0;
    Succeeds(api.Count(&count), "Wlan_VoIP_QueryNumQoSProfiles");
    return count;
}

unsigned long CreateOne(const CorvanelApi& api) {
    WLAN_VOIP_QOS_PROFILE created = NewProfile();
    Succeeds(api.Create(&created), "Wlan_VoIP_CreateQoSProfile");
    return created.ProfileID;
}

void DeleteOne(const CorvanelApi& api, unsigned long id) {
    Succeeds(api.Delete(id), "Wlan_VoIP_DeleteQoSProfile");
}

// The array that a caller lists into, one record per profile, as many as the count reported.
class ListArray {
public:
    explicit ListArray(unsigned long size) : m_records(size) {
        for (auto& record : m_records) m_elements.push_back(&record);
    }
    ListArray(const ListArray&) = delete;
    ListArray& operator=(const ListArray&) = delete;

    void ListInto(const CorvanelApi& api) {
        Succeeds(api.List(m_elements.data()), "Wlan_VoIP_QueryQoSProfiles");
    }
    void CheckFilled() const {
        if (m_records.back().ProfileID == 0) Fail("listing every profile");
    }

private:
    std::vector<WLAN_VOIP_QOS_PROFILE> m_records;
    std::vector<WLAN_VOIP_QOS_PROFILE*> m_elements;
};

bench::FloorFigures Measure(const CorvanelApi& api, const std::string& database, int repetitions) {
    const unsigned long profiles = Count(api);
    ListArray array(profiles);
    unsigned long created = 0;
    const bench::FloorFigures figures = bench::MeasureAgainstFloors(
        profiles, database, database + ".floor", repetitions, [&] { created = CreateOne(api); },
        [&] { DeleteOne(api, created); }, [&] { array.ListInto(api); });
    array.CheckFilled();
    return figures;
}

// One kind of call timed against its floor, run in turn with it.
struct Against {
    std::vector<double> library, floor;

    template <typename Floor, typename Library>
    void Round(Floor&& floorCall, Library&& libraryCall) {
        double start = Now();
        floorCall();
        floor.push_back(Now() - start);
        start = Now();
        libraryCall();
        library.push_back(Now() - start);
    }
    double Ratio() const { return Median(library) / Median(floor); }
};

struct CallFigures {
    unsigned long records;
    Against create, count, list;
};

// Rounds of: the floor's create, a create, its undo (untimed, so that every round finds the same
// database), the floor's count, a count, the floor's list, a list. One floor call, one library
// call, so that a busy machine weighs on both alike.
CallFigures MeasureAgainstRequiredCalls(const CorvanelApi& api, const std::string& database,
                                        int repetitions) {
    CallFigures figures{Count(api), {}, {}, {}};
    ListArray array(figures.records);
    bench::RequiredCalls calls(database, database + ".calls");
    unsigned long created = 0;
    unsigned long counted = 0;
    for (int i = 0; i < repetitions; ++i) {
        figures.create.Round([&] { calls.Create(); }, [&] { created = CreateOne(api); });
        DeleteOne(api, created);
        figures.count.Round([&] { calls.Count(); }, [&] { counted = Count(api); });
        figures.list.Round([&] { calls.List(); }, [&] { array.ListInto(api); });
    }
    if (counted != figures.records) Fail("counting every profile");
    array.CheckFilled();
    return figures;
}

void PrintRequiredCallsHeader() {
    std::printf("%8s | %9s %8s %5s %7s | %8s %8s %5s %7s | %7s %8s %5s %7s\n", "profiles",
                "create ms", "calls ms", "ratio", "fastest", "count ms", "calls ms", "ratio",
                "fastest", "list ms", "calls ms", "ratio", "fastest");
}

void PrintAgainst(int width, const Against& a) {
    std::printf(" | %*.3f %8.3f %5.2f %7.2f", width, Median(a.library) * 1e3, Median(a.floor) * 1e3,
                a.Ratio(), bench::Fastest(a.library) / bench::Fastest(a.floor));
}

void PrintRequiredCallsFigures(const CallFigures& f) {
    std::printf("%8lu", f.records);
    PrintAgainst(9, f.create);
    PrintAgainst(8, f.count);
    PrintAgainst(7, f.list);
    std::printf("\n");
}

// Creates profiles until the database holds `profiles`; returns the seconds it took.
double GrowTo(const CorvanelApi& api, unsigned long profiles) {
    const double start = Now();
    for (unsigned long count = Count(api); count < profiles; ++count) CreateOne(api);
    return Now() - start;
}

// A new process's costs, in seconds: loading the module (its entry preloads the registry and trace
// libraries) and finding its functions, its first call, and a second call for comparison.
struct FirstCall {
    double load, first, second;
};

// The child's side: times its own load and first two calls and writes them to resultPath.
int RunFirstCallChild(const char* resultPath) {
    const double start = Now();
    CorvanelModule module;
    const double loaded = Now();
    if (!module.Loaded()) return 2;
    unsigned long count = 0;
    if (module.Public().Count(&count) != PROFILE_S_OK) return 3;
    const double first = Now();
    if (module.Public().Count(&count) != PROFILE_S_OK) return 3;
    const double second = Now();

    FILE* out = std::fopen(resultPath, "w");
    if (!out) return 4;
    std::fprintf(out, "%.9f %.9f %.9f\n", loaded - start, first - loaded, second - first);
    return std::fclose(out) == 0 ? 0 : 4;
}

// The medians over kFirstCallRuns new processes of this program.
FirstCall MeasureFirstCall(const std::string& folder) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, sizeof(self));
    const char* name = std::strrchr(self, '\\');
    const std::string program = name ? name + 1 : self;
    const std::string resultPath = folder + "first-call.txt";

    std::vector<double> load, first, second;
    for (int run = 0; run < kFirstCallRuns; ++run) {
        DeleteFileA(resultPath.c_str());
        testsupport::ChildProcess child;
        if (!child.Start(program, std::string(kFirstCallSwitch) + " \"" + resultPath + "\"") ||
            !child.Wait(60000) || child.ExitCode() != 0) {
            Fail("the first call of a new process");
        }
        FirstCall figures{};
        FILE* in = std::fopen(resultPath.c_str(), "r");
        const bool read = in && std::fscanf(in, "%lf %lf %lf", &figures.load, &figures.first,
                                            &figures.second) == 3;
        if (in) std::fclose(in);
        if (!read) Fail("reading the first call's figures");
        load.push_back(figures.load);
        first.push_back(figures.first);
        second.push_back(figures.second);
    }
    DeleteFileA(resultPath.c_str());
    return FirstCall{Median(load), Median(first), Median(second)};
}

void PrintFirstCall(unsigned long profiles, const FirstCall& f) {
    std::printf("%8lu profiles: load %.1f ms, first call %.1f ms, second call %.2f ms\n", profiles,
                f.load * 1e3, f.first * 1e3, f.second * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kFirstCallSwitch) == 0) return RunFirstCallChild(argv[2]);

    const int repetitions = argc > 1 ? std::max(3, atoi(argv[1])) : 51;
    const std::string database = testsupport::AllUsersDatabasePath();
    const std::string folder = database.substr(0, database.find_last_of('\\') + 1);

    CorvanelModule module;
    if (!module.Loaded()) Fail("loading Corvanel.dll");
    const CorvanelApi& api = module.Public();
    if (GetFileAttributesA(database.c_str()) != INVALID_FILE_ATTRIBUTES) {
        Fail("starting without an all-users database");
    }
    double start = Now();
    const unsigned long defaults = Count(api);
    const double creation = Now() - start;

    std::printf(
        "Corvanel.dll, public functions on the all-users database in %s\n"
        "medians of %d runs (ratio: of the medians; fastest: of the fastest runs). Floors, in the\n"
        "same folder: create, writing a file of the database's size, flushing it and renaming it\n"
        "over the old one; list, opening, reading and closing that file.\n",
        folder.c_str(), repetitions);
    bench::PrintFloorHeader("profiles");
    const bench::FloorFigures small = Measure(api, database, repetitions);
    bench::PrintFloorFigures(small);
    const CallFigures smallCalls = MeasureAgainstRequiredCalls(api, database, repetitions);
    const FirstCall firstSmall = MeasureFirstCall(folder);
    const double growth = GrowTo(api, 1000);
    const bench::FloorFigures large = Measure(api, database, repetitions);
    bench::PrintFloorFigures(large);
    const CallFigures largeCalls = MeasureAgainstRequiredCalls(api, database, repetitions);
    const FirstCall firstLarge = MeasureFirstCall(folder);

    std::printf(
        "\nagainst the calls each must make, made directly in turn with the library's: the\n"
        "availability, feature set and install folder reads, the module's attributes, the lock,\n"
        "the probes for an unfinished import's files, the database read, a create's durable\n"
        "write, a list's trace line, the unlock\n");
    PrintRequiredCallsHeader();
    PrintRequiredCallsFigures(smallCalls);
    PrintRequiredCallsFigures(largeCalls);
    std::printf("aim: create, count and list each within %.1fx of the calls it must make, at %lu "
                "profiles\n\n",
                kAimOverRequiredCalls, smallCalls.records);

    std::printf("first call of this process, which created the database with its %lu default "
                "profiles: %.1f ms\n",
                defaults, creation * 1e3);
    std::printf("%lu creates from %lu to %lu profiles: %.2f s, %.2f ms each\n",
                large.records - small.records, small.records, large.records, growth,
                growth * 1e3 / double(large.records - small.records));
    std::printf("a new process, medians of %d (load: LoadLibraryA, in which the module entry\n"
                "preloads the registry and trace libraries, and GetProcAddress; first call:\n"
                "Wlan_VoIP_QueryNumQoSProfiles, which binds the settings and database libraries,\n"
                "builds the module state and derives the database key):\n",
                kFirstCallRuns);
    PrintFirstCall(small.records, firstSmall);
    PrintFirstCall(large.records, firstLarge);
    return 0;
}
