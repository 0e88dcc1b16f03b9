/* The C++ members that Corvanel.dll exports: exported when the library itself is built, imported by
 * its callers. */
#ifndef CORVANEL_EXPORT_H
#define CORVANEL_EXPORT_H

#ifdef CORVANEL_EXPORTS
#define CORVANEL_CPP_API __declspec(dllexport)
#else
#define CORVANEL_CPP_API __declspec(dllimport)
#endif

#endif /* CORVANEL_EXPORT_H */
