/*
 * Makes a seeded random mix of profile calls against the loaded module, keeps a journal entry for
 * each call, and saves journals as text that can be parsed back. For one run a Runner repeats
 * Step, which draws a mode and an operation; the operation's method makes the call and passes the
 * result to Record. IDs from successful creates are kept per mode and feed later modifies and
 * deletes. WriteJournal and ReadJournal must keep the same field order, number bases and record
 * length, or a saved journal no longer reads back.
 */
#include "tests/entry/MixedOperations.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

namespace entrytest {

namespace {

// Spare elements behind the count: a list that writes up to four records too many still lands in
// memory the vector owns, where the changed bytes show.
constexpr unsigned kGuardRecords = 4;
constexpr unsigned char kUntouched = 0xA5;

// Indexed by the value of Operation, so the order must follow the enum. ReadJournal searches these
// five names with a fixed bound of 5.
const char* const kOperationNames[] = {"create", "modify", "delete", "count", "list"};

// Fills the object as raw bytes, padding included, so that the memcmp in IsUntouched is exact.
WLAN_VOIP_QOS_PROFILE UntouchedRecord() {
    WLAN_VOIP_QOS_PROFILE record;
    std::memset(&record, kUntouched, sizeof(record));
    return record;
}

bool IsUntouched(const WLAN_VOIP_QOS_PROFILE& record) {
    const WLAN_VOIP_QOS_PROFILE untouched = UntouchedRecord();
    return std::memcmp(&record, &untouched, sizeof(record)) == 0;
}

class Runner {
public:
    // The seed depends only on worker and thread: worker 1, thread 2 gives 7919 + 209458 + 1 =
    // 217378. A repeated run therefore draws from the same random sequence.
    Runner(const testsupport::CorvanelModule& module, const MixedRun& run)
        : m_module(module), m_run(run), m_random(run.worker * 7919u + run.thread * 104729u + 1) {}

    std::vector<JournalEntry> Run() {
        for (unsigned i = 0; i < m_run.operations; ++i) Step();
        // Moves the journal out, so a Runner is good for one Run.
        return std::move(m_journal);
    }

private:
    void Step() {
        // With UserOnly the short circuit skips the draw, so the same seed leads to other
        // operations than with Alternating.
        const Mode mode = m_run.modes == ModeChoice::UserOnly || Pick(2) == 0 ? Mode::User
                                                                              : Mode::ITAdmin;
        std::vector<unsigned long>& owned = m_owned[mode == Mode::User ? 0 : 1];
        const unsigned choice = Pick(100);
        // A draw of 0-29 creates, 30-49 modifies, 50-64 deletes, 65-79 counts and 80-99 counts and
        // lists; 57 is a delete. Without an owned ID in this mode the step creates whatever the
        // draw, so Modify and Delete can rely on a non-empty vector.
        if (owned.empty() || choice < 30) {
            Create(mode, owned);
        } else if (choice < 50) {
            Modify(mode, owned);
        } else if (choice < 65) {
            Delete(mode, owned);
        } else if (choice < 80) {
            Count(mode);
        } else {
            CountAndList(mode);
        }
    }

    const testsupport::CorvanelApi& Api(Mode mode) const {
        return mode == Mode::User ? m_module.Public() : m_module.Internal();
    }

    // The returned reference points into m_journal and lasts until the next push_back, so callers
    // fill in their extra fields at once.
    JournalEntry& Record(Operation operation, Mode mode, unsigned long result) {
        JournalEntry entry;
        entry.worker = m_run.worker;
        entry.thread = m_run.thread;
        entry.operation = operation;
        entry.mode = mode;
        entry.result = result;
        m_journal.push_back(entry);
        return m_journal.back();
    }

    void Create(Mode mode, std::vector<unsigned long>& owned) {
        WLAN_VOIP_QOS_PROFILE profile = Content(m_run.worker, m_run.thread, ++m_sequence);
        const unsigned long result = Api(mode).Create(&profile);
        Record(Operation::Create, mode, result).profile = profile;
        // Only a successful create makes its ID a target for later modifies and deletes.
        if (result == 0) owned.push_back(profile.ProfileID);
    }

    void Modify(Mode mode, const std::vector<unsigned long>& owned) {
        WLAN_VOIP_QOS_PROFILE profile = Content(m_run.worker, m_run.thread, ++m_sequence);
        profile.ProfileID = owned[Pick(static_cast<unsigned>(owned.size()))];
        const unsigned long result = Api(mode).Modify(&profile);
        Record(Operation::Modify, mode, result).profile = profile;
    }

    void Delete(Mode mode, std::vector<unsigned long>& owned) {
        const size_t index = Pick(static_cast<unsigned>(owned.size()));
        const unsigned long id = owned[index];
        const unsigned long result = Api(mode).Delete(id);
        Record(Operation::Delete, mode, result).profile.ProfileID = static_cast<unsigned>(id);
        // After a failed delete the ID stays owned and may be drawn again.
        if (result == 0) owned.erase(owned.begin() + static_cast<long>(index));
    }

    unsigned long Count(Mode mode) {
        unsigned long count = 0;
        const unsigned long result = Api(mode).Count(&count);
        Record(Operation::Count, mode, result).number = count;
        // ULONG_MAX marks a failed count for CountAndList; the journal entry keeps the real result
        // code.
        return result == 0 ? count : ULONG_MAX;
    }

    // Adds two journal entries when the count succeeds and one when it fails, so a journal can be
    // longer than the number of operations.
    void CountAndList(Mode mode) {
        const unsigned long count = Count(mode);
        if (count == ULONG_MAX) return;
        std::vector<WLAN_VOIP_QOS_PROFILE> records(count + kGuardRecords, UntouchedRecord());
        std::vector<WLAN_VOIP_QOS_PROFILE*> elements;
        // The guards get pointers too, so an overlong list writes through valid addresses. The
        // vector is not resized afterwards, which keeps the pointers valid.
        for (auto& record : records) elements.push_back(&record);
        const unsigned long result = Api(mode).List(elements.data());
        JournalEntry& entry = Record(Operation::List, mode, result);
        entry.problem = ListProblem(records, count, entry.number);
    }

    // The records come first, one per element, with distinct IDs; the guards stay untouched.
    static std::string ListProblem(const std::vector<WLAN_VOIP_QOS_PROFILE>& records,
                                   unsigned long count, unsigned long& written) {
        // Counts the leading changed records, stopping at the count; this becomes the entry's
        // number.
        written = 0;
        while (written < count && !IsUntouched(records[written])) ++written;
        std::set<unsigned> ids;
        for (unsigned long i = 0; i < written; ++i) {
            if (records[i].ProfileID == 0 || !ids.insert(records[i].ProfileID).second) {
                return "listed ID " + std::to_string(records[i].ProfileID) + " twice or as 0";
            }
        }
        // With count 3 and two records written, element 2 is skipped as untouched. A change in
        // element 3 is then reported as guard record 0, while a change in element 2 after only one
        // written record would be a gap.
        for (unsigned long i = written; i < records.size(); ++i) {
            if (IsUntouched(records[i])) continue;
            return i < count ? "a record after a gap of unwritten records"
                             : "wrote guard record " + std::to_string(i - count) +
                                   " behind the count " + std::to_string(count);
        }
        return std::string();
    }

    // The distribution includes both ends, hence bound - 1. A bound of 0 would wrap to the largest
    // unsigned value.
    unsigned Pick(unsigned bound) { return std::uniform_int_distribution<unsigned>(0, bound - 1)(m_random); }

    const testsupport::CorvanelModule& m_module;
    const MixedRun m_run;
    std::minstd_rand m_random;
    unsigned m_sequence = 0;
    std::vector<unsigned long> m_owned[2];  // by mode: the IDs this run created and still holds
    std::vector<JournalEntry> m_journal;
};

}  // namespace

const char* OperationName(Operation operation) {
    return kOperationNames[static_cast<int>(operation)];
}

std::vector<JournalEntry> RunMixedOperations(const testsupport::CorvanelModule& module,
                                             const MixedRun& run) {
    return Runner(module, run).Run();
}

// A line: worker thread operation mode result number the 20 record bytes in hex, then the
// problem text, if any, up to the end of the line.
bool WriteJournal(const std::string& path, const std::vector<JournalEntry>& entries) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const JournalEntry& entry : entries) {
        // Only the result is in hex; without the switch back to std::dec the number would be
        // written in hex as well.
        out << entry.worker << ' ' << entry.thread << ' ' << OperationName(entry.operation) << ' '
            << ModeName(entry.mode) << ' ' << std::hex << entry.result << std::dec << ' '
            << entry.number << ' ';
        const auto* bytes = reinterpret_cast<const unsigned char*>(&entry.profile);
        char hex[3];
        for (size_t i = 0; i < sizeof(entry.profile); ++i) {
            std::snprintf(hex, sizeof(hex), "%02x", bytes[i]);
            out << hex;
        }
        out << ' ' << entry.problem << '\n';
    }
    // Flushing first brings errors from still buffered output into the stream state that is
    // returned.
    out.flush();
    return static_cast<bool>(out);
}

bool ReadJournal(const std::string& path, std::vector<JournalEntry>& entries) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        JournalEntry entry;
        std::string operation, mode, bytes;
        fields >> entry.worker >> entry.thread >> operation >> mode >> std::hex >> entry.result >>
            std::dec >> entry.number >> bytes;
        // The length check guarantees two digits for each byte taken below. On a bad line the
        // entries read before it remain in the vector.
        if (!fields || bytes.size() != 2 * sizeof(entry.profile) || !ParseMode(mode, entry.mode)) {
            return false;
        }
        bool known = false;
        for (int i = 0; i < 5; ++i) {
            if (operation == kOperationNames[i]) {
                entry.operation = static_cast<Operation>(i);
                known = true;
            }
        }
        if (!known) return false;
        auto* target = reinterpret_cast<unsigned char*>(&entry.profile);
        for (size_t i = 0; i < sizeof(entry.profile); ++i) {
            target[i] = static_cast<unsigned char>(std::stoul(bytes.substr(2 * i, 2), nullptr, 16));
        }
        // Takes the rest of the line, since a problem text contains spaces, and drops the one
        // separator that WriteJournal puts even before an empty text.
        std::getline(fields, entry.problem);
        if (!entry.problem.empty() && entry.problem[0] == ' ') entry.problem.erase(0, 1);
        entries.push_back(entry);
    }
    return true;
}

}  // namespace entrytest
