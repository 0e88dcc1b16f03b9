// The module state: the objects through which the exported operations reach the trace library,
// the database and the in-use table.
#pragma once

class CEvQOSTraceLogger;

extern CEvQOSTraceLogger* g_pTraceLogger;  // owned by the module state; null until it is built
