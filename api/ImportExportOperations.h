// What the import and export twins do inside their frame: the path checks (which raise what they
// refuse) and the operations (run with the database locked).
#pragma once

#include "api/ResultCodes.h"

// A missing path raises PROFILE_E_INVALID_PARAMETER; an empty one, and one that fails the path
// test (read test for import, write test for export), PROFILE_E_INVALID_DATA; each traced once.
void CheckImportPath(const char* path);
void CheckExportPath(const char* path);

// 0 when the controller's import or export gave 0, else E_FAIL. The import goes into the
// database of the call's mode.
ResultCode ImportProfilesOperation(const char* path);
ResultCode ExportProfilesOperation(const char* path);
