/*
 * Forwards each test control to an export of the loaded engine module, looked up by name on every
 * call. Load has to run first and return true: it stores the module handle that the lookups read,
 * and the other members call the function they find without testing it for null. Scripts, journal
 * and records live inside the module, so this side keeps nothing but the handle.
 */
#include "tests/store/ScriptedEngine.h"

#include <windows.h>

#include "tests/store/scripted_vaultrec/ScriptedVaultrec.h"
#include "tests/support/Installation.h"

namespace storetest {
namespace {

HMODULE g_module = nullptr;

// Gives null before a module is loaded and also when the module lacks the export; Load uses the
// second case to tell the scripted build from another one.
template <typename Fn>
Fn Control(const char* name) {
    return g_module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(g_module, name)))
                    : nullptr;
}

// Cuts an entry at its first parenthesis, so "Save(3,7):1:20" gives "Save". An entry without one
// comes back whole.
std::string CallOf(const std::string& entry) { return entry.substr(0, entry.find('(')); }

}  // namespace

bool ScriptedEngine::Load() {
    LoadLibraryA((testsupport::SuiteBinFolder() + "\\Confora.dll").c_str());
    SetDllDirectoryA((testsupport::ThisProgramFolder() + "scripted").c_str());
    g_module = LoadLibraryA("Vaultrec.dll");
    // If a Vaultrec.dll is already in the process, LoadLibrary hands that one back whatever the
    // search folder is, so the module is judged by its export and not by its handle.
    return Control<ScriptedVaultrec_ResetFn>("ScriptedVaultrec_Reset") != nullptr;
}

void ScriptedEngine::FailNth(const char* call, unsigned nth, int answer) {
    Control<ScriptedVaultrec_FailNthFn>("ScriptedVaultrec_FailNth")(call, nth, answer);
}

void ScriptedEngine::FailNext(const char* call, int answer) {
    Control<ScriptedVaultrec_FailNextFn>("ScriptedVaultrec_FailNext")(call, answer);
}

void ScriptedEngine::ThrowNth(const char* call, unsigned nth) {
    Control<ScriptedVaultrec_ThrowNthFn>("ScriptedVaultrec_ThrowNth")(call, nth);
}

void ScriptedEngine::AnswerAlways(const char* call, int answer) {
    Control<ScriptedVaultrec_AnswerAlwaysFn>("ScriptedVaultrec_AnswerAlways")(call, answer);
}

void ScriptedEngine::Reset() { Control<ScriptedVaultrec_ResetFn>("ScriptedVaultrec_Reset")(); }

std::vector<std::string> ScriptedEngine::Journal(const std::vector<std::string>& calls) {
    auto count = Control<ScriptedVaultrec_JournalCountFn>("ScriptedVaultrec_JournalCount");
    auto entry = Control<ScriptedVaultrec_JournalEntryFn>("ScriptedVaultrec_JournalEntry");
    std::vector<std::string> journal;
    for (unsigned i = 0, n = count(); i < n; ++i) {
        std::string text = entry(i);
        if (!calls.empty()) {
            bool wanted = false;
            // Whole names are compared, so asking for "Get" does not bring in the entries of
            // "GetRecordCount".
            for (const auto& call : calls) wanted = wanted || CallOf(text) == call;
            if (!wanted) continue;
        }
        journal.push_back(text);
    }
    return journal;
}

unsigned ScriptedEngine::JournalLength() {
    return Control<ScriptedVaultrec_JournalCountFn>("ScriptedVaultrec_JournalCount")();
}

unsigned ScriptedEngine::HeldLocks() {
    return Control<ScriptedVaultrec_HeldLocksFn>("ScriptedVaultrec_HeldLocks")();
}

std::string ScriptedEngine::LastOpenCode() {
    return Control<ScriptedVaultrec_LastOpenCodeFn>("ScriptedVaultrec_LastOpenCode")();
}

std::string ScriptedEngine::LastPassphrase() {
    return Control<ScriptedVaultrec_LastPassphraseFn>("ScriptedVaultrec_LastPassphrase")();
}

void ScriptedEngine::SetDatabaseBytes(const void* bytes, unsigned long size, unsigned long chunk) {
    Control<ScriptedVaultrec_SetDatabaseBytesFn>("ScriptedVaultrec_SetDatabaseBytes")(bytes, size,
                                                                                      chunk);
}

void ScriptedEngine::KeepInFiles() {
    Control<ScriptedVaultrec_KeepInFilesFn>("ScriptedVaultrec_KeepInFiles")();
}

}  // namespace storetest
