// The data-structure map behind the ds_map_* script functions, and the result maps
// that carry finished asynchronous requests to the game.
//
// Keys are found by their CRC-32 (a string's bytes, a real's eight bytes): the hash
// picks the bucket, and the key itself decides, as the same kind and the same bytes.
// So 1 and "1" are two keys, 0 and -0 are two keys, a NaN key is found again, and
// two keys whose hashes collide are still two entries. Iteration runs through the
// 4096 buckets in order, each bucket in the order its entries were added.
#pragma once

#include "Files/Support/Support_Value.h"
#include "Platform/Hash.h"

#include <cstdint>

// A key or a value of an entry, as its kind says.
union CDS_MapField
{
    double real; // a real
    char* text;  // a string: the entry's own text (managed), or null for no text
};

struct CDS_MapEntry
{
    int32_t keyKind;    // VALUE_REAL or VALUE_STRING
    int32_t valueKind;  // VALUE_REAL or VALUE_STRING
    CDS_MapField key;   // the key
    CDS_MapField value; // the value

    // Views of the key and the value: the entry's own text pointer, not a copy.
    ScriptValue GetKey() const;
    ScriptValue GetValue() const;
    // Copies a value in (its text duplicated); the previous text is freed.
    void SetKey(const ScriptValue* v);
    void SetValue(const ScriptValue* v);
    void Free(); // frees both texts
};

class CDS_Map
{
public:
    static constexpr int32_t kBuckets = 4096;
    Hash<CDS_MapEntry>* m_pTable = nullptr; // node key: the key's hash; node value: the entry; 4096 buckets

    CDS_Map();
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    CDS_MapEntry* FindValue(const ScriptValue* key) const;      // null when absent
    bool Add(const ScriptValue* key, const ScriptValue* value); // false (unchanged) when the key exists
    // True when the key existed and its value was replaced; else the pair is added and false.
    bool Replace(const ScriptValue* key, const ScriptValue* value);
    bool Delete(const ScriptValue* key);
    bool Exists(const ScriptValue* key) const { return FindValue(key) != nullptr; }
    int32_t Size() const { return m_pTable ? m_pTable->count : 0; }
    bool Empty() const { return Size() == 0; }
    void Clear();   // deletes every entry; the table stays
    void Destroy(); // deletes every entry and the table
    void Assign(const CDS_Map* source);

    // Iteration by key. FindNext and FindPrevious step from the given key's entry; a zero
    // that is not in the map steps from the other zero's entry. Null when there is no
    // such entry, or it is the last (first).
    const CDS_MapEntry* FindFirst() const;
    const CDS_MapEntry* FindLast() const;
    const CDS_MapEntry* FindNext(const ScriptValue* key) const;
    const CDS_MapEntry* FindPrevious(const ScriptValue* key) const;

    // The map's own text: per entry "F:KEY:VALUE" joined by ",", F the digit of
    // (string key) + 2 * (string value), fields in uppercase hex. A new managed text.
    char* Write() const;
    // Replaces the entries by those of the text. A text that does not follow the form
    // gives false and leaves the map as it was; a key named twice keeps its first value.
    bool Read(const char* text);

private:
    HashNode<CDS_MapEntry>* FindNode(const ScriptValue* key) const;
    HashNode<CDS_MapEntry>* FindExact(const ScriptValue* key) const;
    void Insert(uint32_t hash, CDS_MapEntry* entry);
    void Unlink(HashNode<CDS_MapEntry>* node);
};

// The hash of a key: CRC-32 of a string's text (none counting as empty) or of a real's eight bytes.
uint32_t DS_MapHash(const ScriptValue* key);

// One pair of a result map: the key text, and the value text or, without one, the real.
struct DSMapPair
{
    const char* key;  // key text
    double real;      // the value when text is null
    const char* text; // the value's text, or null for a real value
};
// A new map of the pairs (a key given twice keeps its first value), entered into the
// map handle table; returns its handle.
int32_t DS_MapFromPairs(int32_t count, const DSMapPair* pairs);
