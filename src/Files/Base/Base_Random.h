// The program's pseudo-random generator: the classic linear congruential one
// (state * 214013 + 2531011, bits 16-30), so seeded games replay the same.
#pragma once

#include <cstdint>

void CRT_Srand(uint32_t seed);
int CRT_Rand(); // 0..32767
uint32_t CRT_GetSeed();
