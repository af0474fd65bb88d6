// Internals shared by the data-structure containers: value slots, slot arrays and
// the typed-stream text form. Only the Support_DS* files include this.
#pragma once

#include "Files/Support/Support_Stream.h"
#include "Files/Support/Support_Value.h"
#include "Platform/MemoryManager.h"

#include <cstdint>

// Magic numbers that open each container's text.
constexpr int32_t kDSStackMagic = 101;
constexpr int32_t kDSQueueMagic = 201;
constexpr int32_t kDSListMagic = 301;
constexpr int32_t kDSPriorityMagic = 501;
constexpr int32_t kDSGridMagic = 601;

// Slots an array grows by when it is full.
constexpr int32_t kDSGrowBy = 16;

// The text a value carries: null for a real and for a string without text.
inline const char* DS_TextOf(const ScriptValue* v)
{
    return v->kind == VALUE_STRING ? v->string : nullptr;
}

// slot := a copy of value; the slot's text block is reused when large enough.
// Safe when value is the slot itself.
void DS_SlotStore(ScriptValue* slot, const ScriptValue* value);
// Frees the slot's text; the slot becomes real 0.
void DS_SlotRelease(ScriptValue* slot);
void DS_SlotsRelease(ScriptValue* slots, int32_t n);
// Swaps two slots whole (texts move with them).
void DS_SlotSwap(ScriptValue* a, ScriptValue* b);
// Resizes a managed slot array from oldCount to newCount slots: the texts of cut slots
// are freed, new slots are real 0. False, with the array as it was, when memory runs out.
bool DS_SlotsResize(ScriptValue** slots, int32_t oldCount, int32_t newCount);
// Grows a full array (count equal to capacity) to count + 16 slots. False when there
// is still no room for one more value.
bool DS_SlotsMakeRoom(ScriptValue** slots, int32_t* capacity, int32_t count);
// Stores copies of n source slots into dest.
void DS_SlotsCopy(ScriptValue* dest, const ScriptValue* source, int32_t n);
// A counted array (stack, list) becomes a copy of another: same count and capacity.
void DS_SlotsAssign(ScriptValue** slots, int32_t* capacity, int32_t* count, const ScriptValue* source,
                    int32_t sourceCapacity, int32_t sourceCount);

// ---- Texts ----
// A value record: int32 kind, float64 real, int32 text length, the text's bytes.
constexpr int64_t kDSRecordMinBytes = 16;
void DS_WriteValue(CStream* s, const ScriptValue* v);
void DS_WriteSlots(CStream* s, const ScriptValue* slots, int32_t n);
// The hex text of everything written to s (a new managed text).
char* DS_StreamText(CStream* s);
// Decodes text into s and reads its magic; false when the text is not hex or the magic differs.
bool DS_OpenText(CStream* s, const char* text, int32_t magic);
// Reads a count that must not be negative and must leave room for count * recordsEach records.
bool DS_ReadCount(CStream* s, int32_t* count, int64_t recordsEach);
// Reads n records into a new managed array (null for 0). A record of an unknown kind or
// whose length runs past the text fails the read, and nothing is kept.
bool DS_ReadSlots(CStream* s, int32_t n, ScriptValue** out);
// The text of a counted array: magic, int32 count, count records.
char* DS_WriteCounted(int32_t magic, const ScriptValue* slots, int32_t count);
// Reads such a text into the array, which then holds exactly its count; false, with
// the array as it was, when the magic differs or the text is damaged.
bool DS_ReadCounted(const char* text, int32_t magic, ScriptValue** slots, int32_t* capacity, int32_t* count);
