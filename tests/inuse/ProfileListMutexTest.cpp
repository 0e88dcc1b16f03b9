// The table's mutex: its access rights, what an abandoned mutex does to the next operation, and
// objects that never got the mutex.
#include <gtest/gtest.h>

#include <aclapi.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "inuse/ProfileListSharedMemory.h"
#include "tests/inuse/PeerProcess.h"
#include "tests/inuse/RawTable.h"
#include "tests/inuse/TraceSource.h"
#include "tests/support/ImportReplacement.h"
#include "tests/support/TraceLog.h"

using inusetest::PeerProcess;
using inusetest::RawTable;
using inusetest::TraceSource;
using testsupport::ImportReplacement;
using testsupport::TraceLog;

namespace {

// Runs the call on a thread of its own; false when it has not returned within the time, which
// for a table operation means it waited for the mutex.
bool ReturnsWithin(DWORD timeoutMs, std::function<void()> call) {
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* argument) -> DWORD {
            (*static_cast<std::function<void()>*>(argument))();
            return 0;
        },
        &call, 0, nullptr);
    if (!thread) return false;
    bool returned = WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
    // A thread still blocked holds a pointer to call: it must not outlive this frame.
    if (!returned) TerminateThread(thread, 1);
    CloseHandle(thread);
    return returned;
}

TEST(ProfileListMutex, GrantsEveryAccountWaitAndReleaseAndNothingMore) {
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());

    HANDLE mutex = OpenMutexA(READ_CONTROL, FALSE, inusetest::kMutexName);
    ASSERT_NE(mutex, nullptr);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    CloseHandle(mutex);
    ASSERT_NE(dacl, nullptr) << "a null DACL would grant everything";
    EXPECT_EQ(dacl->AceCount, 1u);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(allowed->Mask, static_cast<DWORD>(SYNCHRONIZE | MUTEX_MODIFY_STATE));
    EXPECT_EQ(allowed->Mask, 0x00100001u);

    BYTE world[SECURITY_MAX_SID_SIZE];
    DWORD worldSize = sizeof(world);
    ASSERT_TRUE(CreateWellKnownSid(WinWorldSid, nullptr, world, &worldSize));
    EXPECT_TRUE(EqualSid(&allowed->SidStart, world));
    LocalFree(descriptor);
}

// The calls with which the table opens or makes its objects, as "Function(rights,...)", in call
// order. Wine grants whatever is asked, so only the asking shows a mask wider than the world's.
std::vector<std::string> g_asked;
decltype(&OpenFileMappingA) g_openFileMapping;
decltype(&MapViewOfFile) g_mapViewOfFile;
decltype(&OpenMutexA) g_openMutex;
decltype(&CreateMutexExA) g_createMutexEx;

std::string Hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", value);
    return text;
}

HANDLE WINAPI RecordingOpenFileMapping(DWORD access, BOOL inherit, LPCSTR name) {
    g_asked.push_back("OpenFileMappingA(" + Hex(access) + "," + std::to_string(inherit) + "," +
                      name + ")");
    return g_openFileMapping(access, inherit, name);
}

LPVOID WINAPI RecordingMapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh,
                                     DWORD offsetLow, SIZE_T size) {
    g_asked.push_back("MapViewOfFile(" + Hex(access) + "," + std::to_string(offsetHigh) + "," +
                      std::to_string(offsetLow) + "," + std::to_string(size) + ")");
    return g_mapViewOfFile(mapping, access, offsetHigh, offsetLow, size);
}

HANDLE WINAPI RecordingOpenMutex(DWORD access, BOOL inherit, LPCSTR name) {
    g_asked.push_back("OpenMutexA(" + Hex(access) + "," + std::to_string(inherit) + "," + name +
                      ")");
    return g_openMutex(access, inherit, name);
}

HANDLE WINAPI RecordingCreateMutexEx(LPSECURITY_ATTRIBUTES attributes, LPCSTR name, DWORD flags,
                                     DWORD access) {
    g_asked.push_back("CreateMutexExA(" + Hex(access) + "," + std::to_string(flags) + "," + name +
                      ")");
    return g_createMutexEx(attributes, name, flags, access);
}

// Records the calls above for as long as it lives.
class AskedRights {
public:
    AskedRights()
        : m_openFileMapping(nullptr, "kernel32.dll", "OpenFileMappingA",
                            reinterpret_cast<void*>(&RecordingOpenFileMapping)),
          m_mapViewOfFile(nullptr, "kernel32.dll", "MapViewOfFile",
                          reinterpret_cast<void*>(&RecordingMapViewOfFile)),
          m_openMutex(nullptr, "kernel32.dll", "OpenMutexA",
                      reinterpret_cast<void*>(&RecordingOpenMutex)),
          m_createMutexEx(nullptr, "kernel32.dll", "CreateMutexExA",
                          reinterpret_cast<void*>(&RecordingCreateMutexEx)) {
        g_asked.clear();
        g_openFileMapping = m_openFileMapping.Original<decltype(g_openFileMapping)>();
        g_mapViewOfFile = m_mapViewOfFile.Original<decltype(g_mapViewOfFile)>();
        g_openMutex = m_openMutex.Original<decltype(g_openMutex)>();
        g_createMutexEx = m_createMutexEx.Original<decltype(g_createMutexEx)>();
    }

    bool Recording() const {
        return m_openFileMapping.Replaced() && m_mapViewOfFile.Replaced() &&
               m_openMutex.Replaced() && m_createMutexEx.Replaced();
    }

private:
    ImportReplacement m_openFileMapping;
    ImportReplacement m_mapViewOfFile;
    ImportReplacement m_openMutex;
    ImportReplacement m_createMutexEx;
};

const std::string kWaitAndRelease = "0x00100001";  // SYNCHRONIZE | MUTEX_MODIFY_STATE
const std::string kMapWrite = "0x00000002";        // FILE_MAP_WRITE

// Asking for more than the DACL grants would leave the table unopened for a user's process on
// Windows, and nothing would count as in use.
TEST(ProfileListMutex, OpeningAsksOnlyTheRightsThatEveryAccountIsGranted) {
    CQOSProfileListSharedMemory creator;
    ASSERT_TRUE(creator.Create());
    CQOSProfileListSharedMemory table;
    {
        AskedRights asked;
        ASSERT_TRUE(asked.Recording());
        ASSERT_TRUE(table.OpenExisting());
    }
    EXPECT_EQ(g_asked,
              (std::vector<std::string>{
                  "OpenFileMappingA(" + kMapWrite + ",0," + inusetest::kMappingName + ")",
                  "MapViewOfFile(" + kMapWrite + ",0,0,0)",
                  "OpenMutexA(" + kWaitAndRelease + ",0," + inusetest::kMutexName + ")"}));
}

TEST(ProfileListMutex, CreatorAsksOnlyTheRightsThatEveryAccountIsGranted) {
    PeerProcess peer;
    ASSERT_TRUE(peer.Run("create stay"));  // the mutex exists: this Create opens it
    CQOSProfileListSharedMemory table;
    {
        AskedRights asked;
        ASSERT_TRUE(asked.Recording());
        ASSERT_TRUE(table.Create());
    }
    EXPECT_EQ(g_asked,
              (std::vector<std::string>{
                  "MapViewOfFile(" + kMapWrite + ",0,0,1368)",
                  "CreateMutexExA(" + kWaitAndRelease + ",0," + inusetest::kMutexName + ")"}));
}

TEST(ProfileListMutex, HandleOfTheCreatorIsNotInherited) {
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.Create());
    DWORD flags = ~0u;
    ASSERT_TRUE(GetHandleInformation(table.MutexHandle(), &flags));
    EXPECT_EQ(flags & HANDLE_FLAG_INHERIT, 0u);
}

// The operation that comes first after the holder of the mutex was killed.
struct AbandonedCase {
    const char* name;
    std::function<BOOL(CQOSProfileListSharedMemory&, unsigned long, BOOL*)> operation;
    unsigned long failureEventId;  // 0: the operation traces nothing
    const char* failureText;
};

const AbandonedCase kAbandonedCases[] = {
    {"Check",
     [](CQOSProfileListSharedMemory& t, unsigned long, BOOL* inUse) {
         return t.IsProfileInUse(5, inUse);
     },
     0, nullptr},
    {"Lock",
     [](CQOSProfileListSharedMemory& t, unsigned long h, BOOL*) { return t.LockProfile(5, 100, h); },
     0x800443C8u, "VoIP Profile locked failed : Profile ID = [5]."},
    {"Unlock",
     [](CQOSProfileListSharedMemory& t, unsigned long h, BOOL*) {
         return t.UnlockProfile(5, 100, h);
     },
     0x800443C9u, "VoIP Profile unlock failed : Profile ID = [5]."},
};

void PrintTo(const AbandonedCase& c, std::ostream* os) { *os << c.name; }

class AbandonedMutex : public testing::TestWithParam<AbandonedCase> {};

TEST_P(AbandonedMutex, FailsTheNextOperationOnlyAndChangesNothing) {
    const AbandonedCase& c = GetParam();
    PeerProcess peer;
    ASSERT_TRUE(peer.Run("create lock:5 lock:5 hold stay"));
    CQOSProfileListSharedMemory table;
    ASSERT_TRUE(table.OpenExisting());
    RawTable raw;
    ASSERT_TRUE(raw.Mapped());
    peer.Kill();  // ends while it owns the mutex
    ASSERT_TRUE(peer.ReleaseWhenGone());
    auto before = raw.Bytes();

    TraceSource source;
    TraceLog log;
    BOOL inUse = TRUE;
    EXPECT_FALSE(c.operation(table, source.Handle(), &inUse));
    if (c.failureEventId == 0) {
        EXPECT_EQ(inUse, FALSE) << "the check clears its flag first";
    }
    EXPECT_EQ(raw.Bytes(), before) << "a failed wait reads and writes nothing";
    auto events = log.Events();
    if (c.failureEventId == 0) {
        EXPECT_TRUE(events.empty());
    } else {
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].eventId, c.failureEventId);
        EXPECT_EQ(events[0].text, c.failureText);
    }

    // The failed operation handed the mutex back: the next one gets it and finds the gone peer.
    inUse = TRUE;
    EXPECT_TRUE(table.IsProfileInUse(5, &inUse));
    EXPECT_EQ(inUse, FALSE);
    EXPECT_EQ(raw.RefCount(0, 0), 1u);
    EXPECT_TRUE(table.LockProfile(5, 100, 0));
    EXPECT_EQ(raw.ProcessId(1, 0), 100);

    // And no thread of this process keeps it: another process can take it.
    PeerProcess next;
    EXPECT_TRUE(next.Run("open hold"));
    EXPECT_TRUE(next.Wait());
    EXPECT_EQ(next.ExitCode(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FirstOperation, AbandonedMutex, testing::ValuesIn(kAbandonedCases),
                         [](const testing::TestParamInfo<AbandonedCase>& info) {
                             return std::string(info.param.name);
                         });

// Objects that never opened the table: the table exists and a live peer owns its mutex, so an
// operation that waited would not return.
class UnopenedTable : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.Run("create lock:5 hold stay")); }

    void ExpectHoldsNothingAndNeverWaits(CQOSProfileListSharedMemory& table) {
        EXPECT_FALSE(table.Opened());
        TraceSource source;
        ASSERT_NE(source.Handle(), 0u);
        TraceLog log;
        BOOL checked = FALSE, locked = TRUE, unlocked = TRUE;
        BOOL inUse = TRUE;
        EXPECT_TRUE(ReturnsWithin(5000, [&] {
            checked = table.IsProfileInUse(5, &inUse);
            locked = table.LockProfile(5, 100, source.Handle());
            unlocked = table.UnlockProfile(5, 100, source.Handle());
        }));
        EXPECT_TRUE(checked);
        EXPECT_EQ(inUse, FALSE);
        EXPECT_FALSE(locked);
        EXPECT_FALSE(unlocked);
        EXPECT_TRUE(log.Events().empty());
    }

    PeerProcess peer;
};

TEST_F(UnopenedTable, NeverOpened) {
    CQOSProfileListSharedMemory table;
    ExpectHoldsNothingAndNeverWaits(table);
}

TEST(UnopenedTableAlone, OpenExistingFailsWhenNoProcessMadeTheTable) {
    CQOSProfileListSharedMemory table;
    EXPECT_FALSE(table.OpenExisting());
    EXPECT_FALSE(table.Opened());
    BOOL inUse = TRUE;
    EXPECT_TRUE(table.IsProfileInUse(5, &inUse));
    EXPECT_EQ(inUse, FALSE);
    TraceSource source;
    TraceLog log;
    EXPECT_FALSE(table.LockProfile(5, 100, source.Handle()));
    EXPECT_FALSE(table.UnlockProfile(5, 100, source.Handle()));
    EXPECT_TRUE(log.Events().empty());
}

// Whether a named object still exists once every handle and view of this process is gone.
bool MappingExists() {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, inusetest::kMappingName);
    if (mapping) CloseHandle(mapping);
    return mapping != nullptr;
}

bool MutexExists() {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, inusetest::kMutexName);
    if (mutex) CloseHandle(mutex);
    return mutex != nullptr;
}

TEST(ProfileListRelease, FailedOpenReleasesTheMappingAndItsView) {
    // A mapping without its mutex: OpenExisting gets the mapping and the view, then fails.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        inusetest::kTableSize, inusetest::kMappingName);
    ASSERT_NE(mapping, nullptr);
    {
        CQOSProfileListSharedMemory table;
        EXPECT_FALSE(table.OpenExisting());
        EXPECT_FALSE(table.Opened());
        BOOL inUse = TRUE;
        EXPECT_TRUE(table.IsProfileInUse(5, &inUse));
        EXPECT_EQ(inUse, FALSE);
        EXPECT_FALSE(table.LockProfile(5, 100, 0));
    }
    CloseHandle(mapping);
    EXPECT_FALSE(MappingExists()) << "the failed object kept a handle or a view";
}

TEST(ProfileListRelease, DestroyedObjectLeavesNothingOpen) {
    {
        CQOSProfileListSharedMemory creator;
        ASSERT_TRUE(creator.Create());
        CQOSProfileListSharedMemory opener;
        ASSERT_TRUE(opener.OpenExisting());
        ASSERT_TRUE(opener.LockProfile(5, 100, 0));
        BOOL inUse;
        ASSERT_TRUE(opener.IsProfileInUse(5, &inUse));
        EXPECT_TRUE(MappingExists());
        EXPECT_TRUE(MutexExists());
    }
    EXPECT_FALSE(MappingExists());
    EXPECT_FALSE(MutexExists());

    // The next Create starts from an empty table.
    CQOSProfileListSharedMemory again;
    ASSERT_TRUE(again.Create());
    RawTable raw;
    EXPECT_EQ(raw.Bytes(), std::vector<std::uint8_t>(inusetest::kTableSize, 0));
}

}  // namespace
