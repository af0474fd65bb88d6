// Internals of the path module.
#pragma once

// The run-time error report (not fatal) of the path operations.
void Path_ReportError(const char* text);
