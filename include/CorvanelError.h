// _evt_error: an error object with two codes and three texts, exported whole from Corvanel.dll
// (constructors, destructor, assignment, accessors, virtual table) so that code outside the library
// can build, copy, read and destroy one. The library itself never makes one.
//
// Layout on 64-bit Windows, 784 bytes: the virtual table pointer, the error code, the specific
// code, then the source, error message and description texts of 256 bytes each. No member sets
// the error message or the description: they stay empty unless a derived class fills them, and a
// copy carries whatever its source holds.
#ifndef CORVANEL_ERROR_H
#define CORVANEL_ERROR_H

#include "CorvanelExport.h"

class CORVANEL_CPP_API _evt_error {
public:
    // Both codes; all three texts zeroed.
    _evt_error(long error, unsigned long specificErrorCode);
    // Both codes and every byte of the three texts, past their NULs as well.
    _evt_error(const _evt_error& other);
    virtual ~_evt_error();
    _evt_error& operator=(const _evt_error& other);

    // Sets the source text: a null text changes nothing; a text of more than 255 bytes is cut to
    // 255 without splitting a double-byte character.
    void source(const char* text);

    long error();
    long SpecificErrorCode();  // the code given as unsigned, read as signed: 0xFFFFFFFF gives -1

    // Pointers into the object: valid while it lives, and they show later changes.
    const char* Source();
    const char* ErrorMessage();
    const char* Description();

protected:
    long m_lError;
    unsigned long m_lSpecificErrorCode;
    char m_szSource[256];
    char m_szErrorMessage[256];
    char m_szDescription[256];
};

#endif  // CORVANEL_ERROR_H
