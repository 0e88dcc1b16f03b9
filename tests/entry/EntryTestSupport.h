// What the tests of the exported functions across processes and threads share: the places of the
// module's two databases in the test's prefix, recognisable profile contents, start barriers.
#pragma once

#include <windows.h>

#include <ostream>
#include <string>

#include "Corvanel.h"
#include "win32/UniqueHandle.h"

namespace entrytest {

// E_FAIL as the exported functions return it.
constexpr unsigned long kFail = 0x80004005u;

enum class Mode { User, ITAdmin };  // the public entry points, or the _Internal ones called directly
const char* ModeName(Mode mode);
inline void PrintTo(Mode mode, std::ostream* out) { *out << ModeName(mode); }
bool ParseMode(const std::string& text, Mode& mode);

// The all-users database and the IT administrator database of the installation.
std::string UserDatabaseFolder();  // ends in a backslash
std::string UserDatabasePath();
std::string ITAdminDatabasePath();
std::string DatabasePath(Mode mode);

// Deletes every file in the all-users database folder (the database, its lock file, its backup):
// the installation is then used for the first time again. With alsoFolders the folder goes too,
// and its parent "Wireless" when that is then empty. False when something cannot be deleted.
bool RemoveUserDatabaseFiles(bool alsoFolders = false);

// A valid profile whose content names who wrote it: UseVpn the worker, the three bytes behind it
// the thread and a sequence number; codec, frame rate and usage model follow the sequence.
WLAN_VOIP_QOS_PROFILE Content(unsigned worker, unsigned thread, unsigned sequence);
// Equal in everything but the ProfileID.
bool SameContent(const WLAN_VOIP_QOS_PROFILE& a, const WLAN_VOIP_QOS_PROFILE& b);
std::string Describe(const WLAN_VOIP_QOS_PROFILE& profile);

// A manual-reset event that a test sets and its child processes wait for.
class NamedEvent {
public:
    explicit NamedEvent(const std::string& purpose);  // a name unique to this process and purpose
    const std::string& Name() const { return m_name; }
    bool Set() { return SetEvent(m_event.get()) != FALSE; }
    bool Valid() const { return static_cast<bool>(m_event); }
    HANDLE Handle() const { return m_event.get(); }

private:
    std::string m_name;
    win32::UniqueKernelHandle m_event;
};

// In a child: waits until the event of that name is set; false when it does not exist or the
// timeout passes.
bool WaitForNamedEvent(const std::string& name, DWORD timeoutMs);
bool SetNamedEvent(const std::string& name);

}  // namespace entrytest
