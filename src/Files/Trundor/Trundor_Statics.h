// The program's statically initialised module state, set up and torn down from
// one explicit table in a fixed order rather than by C++ static-initialisation order.
#pragma once

struct StaticEntry
{
    int order;            // position in the start-up order
    const char* name;     // what the row holds
    void (*init)();       // start state (null: the object starts zeroed)
    void (*exitAction)(); // run at process end, in reverse order (null: none)
};

// Runs every initialiser in order; each exit action is armed as its row runs.
void Statics_Init();
// Runs the armed exit actions in reverse order; safe to call more than once.
void Statics_Exit();
// The rows, for tests.
const StaticEntry* Statics_Table(int* count);
