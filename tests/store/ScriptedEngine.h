// The scripted Vaultrec.dll as a test drives it: loads it in place of the installed one (before
// the first engine call of the process) and reaches its test controls.
#pragma once

#include <string>
#include <vector>

namespace storetest {

class ScriptedEngine {
public:
    // Points the DLL search at the scripted build and loads it; the installed settings library
    // is loaded first from the suite's folder, since the search no longer finds it. False when
    // the module that got loaded is not the scripted one.
    static bool Load();

    static void FailNth(const char* call, unsigned nth, int answer);
    static void FailNext(const char* call, int answer);
    static void ThrowNth(const char* call, unsigned nth);  // std::bad_alloc from the engine
    static void AnswerAlways(const char* call, int answer);
    static void Reset();  // forgets scripts and the journal; records stay

    // The journal since the last Reset; with calls given, only the entries of those members.
    static std::vector<std::string> Journal(const std::vector<std::string>& calls = {});
    static unsigned JournalLength();  // entries since the last Reset

    static unsigned HeldLocks();  // record locks held now, in every database

    static std::string LastOpenCode();
    static std::string LastPassphrase();
    static void SetDatabaseBytes(const void* bytes, unsigned long size, unsigned long chunk);
    // Databases live in their files from now on, written only when they change.
    static void KeepInFiles();
};

}  // namespace storetest
