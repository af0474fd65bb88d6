// The rows of the built-in variable table: the variables of an instance and
// the game-wide ones, with the state that only they keep.
#pragma once

#include <cstdint>

// Adds the instance variables (and the few game-wide values registered among them).
void Variable_AddInstanceRows();
// Adds the game-wide variables after the argument slots.
void Variable_AddGameRows();

// To nearest with halves to even; outside the int32 range INT32_MIN.
int32_t Variable_RoundInt(double v);

extern int32_t Variable_AsyncLoad; // map id of the asynchronous event now running; -1
