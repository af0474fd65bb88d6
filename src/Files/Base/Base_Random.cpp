/*
 * Advances one shared state modulo 2^32; unseeded it starts at 1, giving 41 first.
 */
#include "Files/Base/Base_Random.h"

static uint32_t s_State = 1;

void CRT_Srand(uint32_t seed)
{
    s_State = seed;
}

int CRT_Rand()
{
    s_State = s_State * 214013u + 2531011u;
    return static_cast<int>((s_State >> 16) & 0x7fff);
}

uint32_t CRT_GetSeed()
{
    return s_State;
}
