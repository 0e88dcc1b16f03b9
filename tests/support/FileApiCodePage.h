// The code page in which the file functions of the test process read ANSI paths.
#pragma once

#include <windows.h>

namespace testsupport {

// For its lifetime, the file functions read paths in the OEM code page (SetFileApisToOEM), as in
// a host that asked for it; afterwards they read them as before.
class OemFileApis {
public:
    OemFileApis() : m_wasAnsi(AreFileApisANSI() != 0) { SetFileApisToOEM(); }
    ~OemFileApis() {
        if (m_wasAnsi) SetFileApisToANSI();
    }
    OemFileApis(const OemFileApis&) = delete;
    OemFileApis& operator=(const OemFileApis&) = delete;

private:
    bool m_wasAnsi;
};

}  // namespace testsupport
