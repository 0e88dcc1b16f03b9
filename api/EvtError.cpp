/*
 * Implements an error object that holds two numeric codes and three fixed text fields inline, so
 * copying it needs no allocation and its destructor has nothing to free.
 */
#include "CorvanelError.h"

#include <cstring>

#include "api/BoundedText.h"

static_assert(sizeof(_evt_error) == 784, "callers outside the library allocate the object");
static_assert(sizeof(long) == 4 && sizeof(unsigned long) == 4, "both codes are 32-bit");

_evt_error::_evt_error(long error, unsigned long specificErrorCode)
    : m_lError(error), m_lSpecificErrorCode(specificErrorCode) {
    std::memset(m_szSource, 0, sizeof(m_szSource));
    std::memset(m_szErrorMessage, 0, sizeof(m_szErrorMessage));
    std::memset(m_szDescription, 0, sizeof(m_szDescription));
}

// Assignment fills the text fields whole, so they need no clearing first.
_evt_error::_evt_error(const _evt_error& other) : m_lError(0), m_lSpecificErrorCode(0) {
    *this = other;
}

_evt_error::~_evt_error() = default;

_evt_error& _evt_error::operator=(const _evt_error& other) {
    // Self-assignment must leave here, because memcpy may not be given overlapping memory.
    if (this == &other) return *this;
    m_lError = other.m_lError;
    m_lSpecificErrorCode = other.m_lSpecificErrorCode;
    std::memcpy(m_szSource, other.m_szSource, sizeof(m_szSource));
    std::memcpy(m_szErrorMessage, other.m_szErrorMessage, sizeof(m_szErrorMessage));
    std::memcpy(m_szDescription, other.m_szDescription, sizeof(m_szDescription));
    return *this;
}

void _evt_error::source(const char* text) {
    // Null keeps the earlier text; an empty string clears it.
    if (!text) return;
    CopyTextBounded(m_szSource, sizeof(m_szSource), text);
}

long _evt_error::error() { return m_lError; }

// The bits stay, the sign may change: 0x80004005 comes back as -2147467259.
long _evt_error::SpecificErrorCode() { return static_cast<long>(m_lSpecificErrorCode); }

const char* _evt_error::Source() { return m_szSource; }

const char* _evt_error::ErrorMessage() { return m_szErrorMessage; }

const char* _evt_error::Description() { return m_szDescription; }
