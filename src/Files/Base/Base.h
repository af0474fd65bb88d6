// Small string, random-number and message-box helpers used everywhere.
#pragma once

#include <cstdint>

char* String_Concat(char* held, const char* s1, const char* s2 = "", const char* s3 = "", const char* s4 = "",
                    const char* s5 = "", const char* s6 = "", const char* s7 = "", const char* s8 = "",
                    const char* s9 = "", const char* s10 = "");
char16_t* String_ToWide(const char* s);
char* String_FromWide(const char16_t* w);
int String_Length16(const char16_t* w);
int String_Pos(const char* needle, const char* haystack);
void VCL_Trim(char** holder, const char* source);
int Text_HashToNewline(char* text);

// Duplicates a string into a managed block (null for null).
char* String_Duplicate(const char* s, const char* file, int line);
#define VL_STRDUP(s) String_Duplicate((s), __FILE__, __LINE__)
// Replaces a held managed string, reusing its block when it is large enough.
void String_Assign(char** holder, const char* s, const char* file, int line);
#define VL_STRASSIGN(holder, s) String_Assign((holder), (s), __FILE__, __LINE__)
// Bounded copy into a fixed buffer: never writes past size, always terminates.
void String_CopyBounded(char* dest, int size, const char* src);

float Random_Fraction();
int Random_Int(int n);

// Shows a modal message; the window layer installs the real box, headless runs print it.
void ShowMessage(const char* text);
using ShowMessageHook = void (*)(const char* text);
extern ShowMessageHook g_ShowMessageHook;
