// The suite's trace library Journix.dll, as its callers see it.
#pragma once

#ifdef JOURNIX_BUILD
#define JOURNIX_API __declspec(dllexport)
#else
#define JOURNIX_API __declspec(dllimport)
#endif

// The block a caller hands to RegisterEvTrace: the source name first, NUL-terminated.
constexpr unsigned JOURNIX_REGISTRATION_SIZE = 768;
constexpr unsigned JOURNIX_SOURCE_NAME_SIZE = 256;

extern "C" {
// Registers a trace source and writes its handle (never 0) to *handle. 0 or more on success.
JOURNIX_API int RegisterEvTrace(unsigned long* handle, void* registration);

// Writes one event of a registered source: level, event identifier and text. The last three
// arguments are reserved and passed as zeros. 0 when the event was written.
JOURNIX_API unsigned long EvTraceString(unsigned long handle, unsigned long level,
                                        unsigned long eventId, const char* text,
                                        void* reserved1, void* reserved2,
                                        unsigned char reserved3);

// Ends a registration.
JOURNIX_API int UnRegisterEvTrace(unsigned long handle);
}
