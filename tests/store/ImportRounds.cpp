#include "tests/store/ImportRounds.h"

#include "tests/store/StoreTestSupport.h"

namespace storetest {

bool ImportRounds::Make(const std::string& folder, unsigned seed) {
    return Make(folder, MakeProfiles(1, 12, seed), MakeProfiles(5, 20, seed + 1));
}

bool ImportRounds::Make(const std::string& folder, const Profiles& profilesOfA,
                        const Profiles& profilesOfB) {
    m_a = profilesOfA;
    m_b = profilesOfB;
    const std::string source = folder + "rounds.enc";
    const std::string a = folder + "a.qos", b = folder + "b.qos", bad = folder + "bad.qos";
    m_containers = {a, bad, b, bad};
    return MakeContainer(source, m_a, a) && MakeContainer(source, m_b, b) &&
           MakeContainerThatFailsHalfWay(source, bad);
}

// In each four rounds the first two leave A and the last two B: 4 gives 3 % 4 = 3, so B, and 5
// gives 4 % 4 = 0, so A again.
const Profiles& ImportRounds::After(unsigned long rounds) const {
    if (rounds == 0) return m_a;
    return (rounds - 1) % m_containers.size() < 2 ? m_a : m_b;
}

std::string ImportRounds::WorkerArguments(const char* mode, const char* counter,
                                          unsigned long first) const {
    std::string arguments = std::string(mode) + " " + counter + " " + std::to_string(first);
    for (const std::string& container : m_containers) arguments += " \"" + container + "\"";
    return arguments;
}

bool ImportRounds::Settle(const Profiles& found, unsigned long published,
                          unsigned long& done) const {
    // Where both counts show the same profiles, as 1 and 2 do, the lower one is reported.
    if (SameProfiles(found, After(published))) {
        done = published;
        return true;
    }
    if (SameProfiles(found, After(published + 1))) {
        done = published + 1;
        return true;
    }
    return false;
}

SharedCounter::SharedCounter(const char* name) {
    m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG),
                                   name);
    if (m_mapping) {
        m_value = static_cast<volatile LONG*>(
            MapViewOfFile(m_mapping, FILE_MAP_WRITE, 0, 0, sizeof(LONG)));
    }
}

SharedCounter::~SharedCounter() {
    if (m_value) UnmapViewOfFile(const_cast<LONG*>(m_value));
    if (m_mapping) CloseHandle(m_mapping);
}

void KillAtRandomMoment(testsupport::ChildProcess& worker, const SharedCounter& counter,
                        unsigned long from, std::mt19937& random, bool anyMoment,
                        unsigned maxMs) {
    if (!anyMoment) {
        const ULONGLONG begin = GetTickCount64();
        // The wait of 1 ms paces the polling and ends it early when the worker exits; after 20
        // seconds the kill goes ahead anyway.
        while (counter.Get() == from && GetTickCount64() - begin < 20000 &&
               WaitForSingleObject(worker.Handle(), 1) == WAIT_TIMEOUT) {
        }
    }
    // maxMs must not be 0; the delay is 0 to maxMs - 1.
    Sleep(random() % maxMs);
    worker.Kill();
}

}  // namespace storetest
