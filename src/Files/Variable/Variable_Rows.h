// Helpers and state of the built-in variable rows.
#pragma once

#include <cstdint>

// To nearest with halves to even; outside the int32 range INT32_MIN.
int32_t Variable_RoundInt(double v);

extern int32_t Variable_AsyncLoad; // map id of the asynchronous event now running; -1
