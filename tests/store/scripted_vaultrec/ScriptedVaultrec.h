// Test controls of the scripted Vaultrec.dll: an in-memory engine with the exports of the real
// one, whose answers a test can script and whose calls it can read back. A test reaches these
// functions through GetProcAddress on the loaded module (ScriptedEngine.h does that).
#pragma once

extern "C" {
// The n-th call (1 = the next one) of the named member answers `answer` instead of doing its
// work. Members are named as in CSecureDbEngine ("Update", "GetNextRecordID", ...).
typedef void (*ScriptedVaultrec_FailNthFn)(const char* call, unsigned nth, int answer);
typedef void (*ScriptedVaultrec_FailNextFn)(const char* call, int answer);  // n = 1
// The n-th call of the named member throws std::bad_alloc, as if memory ran out inside it.
typedef void (*ScriptedVaultrec_ThrowNthFn)(const char* call, unsigned nth);
// Every later call of the named member answers `answer`, until ScriptedVaultrec_Reset.
typedef void (*ScriptedVaultrec_AnswerAlwaysFn)(const char* call, int answer);
// Forgets scripted answers and the journal; records stay.
typedef void (*ScriptedVaultrec_ResetFn)();

// The journal: one entry per engine call, in call order, such as "Exists(1,abc)" or
// "Open(3000)". Entries stay valid until the next Reset.
typedef unsigned (*ScriptedVaultrec_JournalCountFn)();
typedef const char* (*ScriptedVaultrec_JournalEntryFn)(unsigned index);

// The number of record locks held now, in every database.
typedef unsigned (*ScriptedVaultrec_HeldLocksFn)();

// The open code and passphrase of the last Open and EnableEncryption ("" before any).
typedef const char* (*ScriptedVaultrec_LastOpenCodeFn)();
typedef const char* (*ScriptedVaultrec_LastPassphraseFn)();

// From now on every database is kept in its file, and a missing file opens without writing one
// (see ScriptedVaultrec.cpp). Call it before the first Open.
typedef void (*ScriptedVaultrec_KeepInFilesFn)();

// The bytes that GetDatabaseBytes hands out, at most chunk bytes a call, and that
// GetDatabaseFileSize reports, while databases are not kept in files.
typedef void (*ScriptedVaultrec_SetDatabaseBytesFn)(const void* bytes, unsigned long size,
                                                    unsigned long chunk);
}
