#include "api/ModuleState.h"

CEvQOSTraceLogger* g_pTraceLogger = nullptr;
