#include "Files/Support/Support_DS_Map.h"

#include "Files/Base/Base.h"
#include "Files/Support/Support_CRC32.h"
#include "Files/Support/Support_DS.h"

#include <cstring>
#include <utility>

namespace
{
const char* TextOrEmpty(const char* t)
{
    return t ? t : "";
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Lookup identity: the same kind and the same bytes that were hashed.
bool KeyIs(const CDS_MapEntry* e, const ScriptValue* key)
{
    if (e->keyKind != key->kind) return false;
    if (key->kind == VALUE_STRING)
        return std::strcmp(TextOrEmpty(e->key.text), TextOrEmpty(key->string)) == 0;
    return SameBits(e->key.real, key->real);
}

// The copy is taken before the old text goes, so v may be a view of this very field.
void StoreField(int32_t* kind, CDS_MapField* field, const ScriptValue* v, bool keepMark)
{
    CDS_MapField stored;
    // A value's nested-container mark stays with its real; keys never carry one.
    const int32_t storedKind = v->kind == VALUE_STRING
                                   ? VALUE_STRING
                                   : (keepMark && ScriptValue_IsReference(v->kind) ? v->kind : VALUE_REAL);
    if (storedKind == VALUE_STRING)
        stored.text = v->string ? VL_STRDUP(v->string) : nullptr;
    else
        stored.real = v->real;
    if (*kind == VALUE_STRING) VL_FREE(field->text);
    *kind = storedKind;
    *field = stored;
}

ScriptValue ViewField(int32_t kind, const CDS_MapField& field)
{
    if (kind == VALUE_STRING) return ScriptValue{VALUE_STRING, field.text, 0};
    return ScriptValue{kind, nullptr, field.real};
}

CDS_MapEntry* NewEntry(const ScriptValue* key, const ScriptValue* value)
{
    auto* e = new CDS_MapEntry{};
    e->SetKey(key);
    e->SetValue(value);
    return e;
}

void DeleteEntry(CDS_MapEntry* e)
{
    e->Free();
    delete e;
}

using Node = HashNode<CDS_MapEntry>;

// Iteration order: buckets ascending, each chain from head to tail.
Node* FirstFrom(const Hash<CDS_MapEntry>* t, int32_t bucket)
{
    for (; t && bucket <= t->mask; ++bucket)
        if (t->buckets[bucket].head) return t->buckets[bucket].head;
    return nullptr;
}

Node* LastFrom(const Hash<CDS_MapEntry>* t, int32_t bucket)
{
    for (; t && bucket >= 0; --bucket)
        if (t->buckets[bucket].tail) return t->buckets[bucket].tail;
    return nullptr;
}

Node* After(const Hash<CDS_MapEntry>* t, const Node* n)
{
    return n->next ? n->next : FirstFrom(t, (n->key & t->mask) + 1);
}

Node* Before(const Hash<CDS_MapEntry>* t, const Node* n)
{
    return n->prev ? n->prev : LastFrom(t, (n->key & t->mask) - 1);
}
} // namespace

// ---- Entries ----

ScriptValue CDS_MapEntry::GetKey() const
{
    return ViewField(keyKind, key);
}

ScriptValue CDS_MapEntry::GetValue() const
{
    return ViewField(valueKind, value);
}

void CDS_MapEntry::SetKey(const ScriptValue* v)
{
    StoreField(&keyKind, &key, v, false);
}

void CDS_MapEntry::SetValue(const ScriptValue* v)
{
    StoreField(&valueKind, &value, v, true);
}

void CDS_MapEntry::Free()
{
    if (keyKind == VALUE_STRING) VL_FREE(key.text);
    if (valueKind == VALUE_STRING) VL_FREE(value.text);
    keyKind = valueKind = VALUE_REAL;
    key.real = value.real = 0;
}

uint32_t DS_MapHash(const ScriptValue* key)
{
    if (key->kind == VALUE_STRING) return CRC32_String(key->string);
    return CRC32_Buffer(&key->real, sizeof key->real);
}

// ---- The map ----

CDS_Map::CDS_Map() : m_pTable(new Hash<CDS_MapEntry>(kBuckets)) {}

CDS_Map::~CDS_Map()
{
    Destroy();
}

Node* CDS_Map::FindNode(const ScriptValue* key) const
{
    if (!m_pTable) return nullptr;
    const auto hash = static_cast<int32_t>(DS_MapHash(key));
    for (Node* n = m_pTable->buckets[hash & m_pTable->mask].head; n; n = n->next)
        if (n->key == hash && KeyIs(n->value, key)) return n;
    return nullptr;
}

CDS_MapEntry* CDS_Map::FindValue(const ScriptValue* key) const
{
    Node* n = FindNode(key);
    return n ? n->value : nullptr;
}

void CDS_Map::Insert(uint32_t hash, CDS_MapEntry* entry)
{
    if (!m_pTable) m_pTable = new Hash<CDS_MapEntry>(kBuckets);
    m_pTable->Insert(static_cast<int32_t>(hash), entry);
}

bool CDS_Map::Add(const ScriptValue* key, const ScriptValue* value)
{
    if (FindNode(key)) return false;
    Insert(DS_MapHash(key), NewEntry(key, value));
    return true;
}

bool CDS_Map::Replace(const ScriptValue* key, const ScriptValue* value)
{
    if (CDS_MapEntry* e = FindValue(key))
    {
        e->SetValue(value);
        return true;
    }
    Add(key, value);
    return false;
}

// Takes one node out of its chain and deletes its entry.
void CDS_Map::Unlink(Node* node)
{
    HashBucket<CDS_MapEntry>& b = m_pTable->buckets[node->key & m_pTable->mask];
    (node->prev ? node->prev->next : b.head) = node->next;
    (node->next ? node->next->prev : b.tail) = node->prev;
    --m_pTable->count;
    DeleteEntry(node->value);
    MemoryManager::Free(node);
}

bool CDS_Map::Delete(const ScriptValue* key)
{
    Node* n = FindNode(key);
    if (!n) return false;
    Unlink(n);
    return true;
}

void CDS_Map::Clear()
{
    if (!m_pTable) return;
    for (Node* n = FirstFrom(m_pTable, 0); n; n = After(m_pTable, n)) DeleteEntry(n->value);
    m_pTable->Clear(HASH_KEEP);
}

void CDS_Map::Destroy()
{
    Clear();
    delete m_pTable;
    m_pTable = nullptr;
}

void CDS_Map::Assign(const CDS_Map* source)
{
    if (source == this) return;
    Clear();
    if (!source) return;
    for (Node* n = FirstFrom(source->m_pTable, 0); n; n = After(source->m_pTable, n))
    {
        const ScriptValue key = n->value->GetKey();
        const ScriptValue value = n->value->GetValue();
        Insert(DS_MapHash(&key), NewEntry(&key, &value));
    }
}

const CDS_MapEntry* CDS_Map::FindFirst() const
{
    Node* n = FirstFrom(m_pTable, 0);
    return n ? n->value : nullptr;
}

const CDS_MapEntry* CDS_Map::FindLast() const
{
    Node* n = m_pTable ? LastFrom(m_pTable, m_pTable->mask) : nullptr;
    return n ? n->value : nullptr;
}

// The entry FindNext and FindPrevious step from: the key's own entry, else, for a
// zero, the entry of the other zero (keys compare as numbers there). Taking the key's
// own entry first keeps a walk over a map that holds both 0 and -0 from going round
// in circles, and lets it pass a NaN key.
Node* CDS_Map::FindExact(const ScriptValue* key) const
{
    if (Node* n = FindNode(key)) return n;
    if (key->kind != VALUE_REAL || key->real != 0) return nullptr;
    const ScriptValue other = {VALUE_REAL, nullptr, -key->real};
    return FindNode(&other);
}

const CDS_MapEntry* CDS_Map::FindNext(const ScriptValue* key) const
{
    Node* n = FindExact(key);
    n = n ? After(m_pTable, n) : nullptr;
    return n ? n->value : nullptr;
}

const CDS_MapEntry* CDS_Map::FindPrevious(const ScriptValue* key) const
{
    Node* n = FindExact(key);
    n = n ? Before(m_pTable, n) : nullptr;
    return n ? n->value : nullptr;
}

// ---- Text ----

namespace
{
const char kHexDigits[] = "0123456789ABCDEF";

using Field = CDS_MapField;

size_t FieldRoom(int32_t kind, const Field& f)
{
    return kind == VALUE_STRING ? 2 * std::strlen(TextOrEmpty(f.text)) : 16;
}

char* PutByte(char* out, uint8_t b)
{
    *out++ = kHexDigits[b >> 4];
    *out++ = kHexDigits[b & 15];
    return out;
}

// A string as its bytes; a real as its bytes from the most significant down, leaving
// out the zero bytes at the low end.
char* PutField(char* out, int32_t kind, const Field& f)
{
    if (kind == VALUE_STRING)
    {
        for (const char* p = TextOrEmpty(f.text); *p; ++p) out = PutByte(out, static_cast<uint8_t>(*p));
        return out;
    }
    uint64_t bits;
    std::memcpy(&bits, &f.real, sizeof bits);
    for (int shift = 56; shift >= 0 && (bits << (56 - shift)) != 0; shift -= 8)
        out = PutByte(out, static_cast<uint8_t>(bits >> shift));
    return out;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Reads one field up to the next ":", "," or the end into v (a string gets a new text).
// False for a character that is no hex digit, an odd number of digits, or a real of
// more than eight bytes.
bool ParseField(const char** cursor, int32_t kind, ScriptValue* v)
{
    const char* start = *cursor;
    const char* end = start;
    while (*end && *end != ':' && *end != ',') ++end;
    const size_t digits = static_cast<size_t>(end - start);
    if (digits % 2 != 0 || (kind == VALUE_REAL && digits > 16)) return false;
    for (const char* p = start; p < end; ++p)
        if (HexValue(*p) < 0) return false;
    const size_t n = digits / 2;
    *cursor = end;
    if (kind == VALUE_STRING)
    {
        char* text = static_cast<char*>(VL_ALLOC(n + 1, false));
        if (!text) return false;
        for (size_t i = 0; i < n; ++i)
            text[i] = static_cast<char>(HexValue(start[2 * i]) << 4 | HexValue(start[2 * i + 1]));
        text[n] = 0;
        *v = ScriptValue{VALUE_STRING, text, 0};
        return true;
    }
    uint64_t bits = 0;
    for (size_t i = 0; i < n; ++i)
        bits |= uint64_t(HexValue(start[2 * i]) << 4 | HexValue(start[2 * i + 1])) << (56 - 8 * i);
    double real;
    std::memcpy(&real, &bits, sizeof real);
    *v = ScriptValue{VALUE_REAL, nullptr, real};
    return true;
}

bool ParseEntry(const char** cursor, CDS_Map* into)
{
    const char* p = *cursor;
    if (*p < '0' || *p > '3' || p[1] != ':') return false;
    const int flag = *p - '0';
    p += 2;
    ScriptValue key = {VALUE_REAL, nullptr, 0};
    ScriptValue value = {VALUE_REAL, nullptr, 0};
    bool ok = ParseField(&p, (flag & 1) ? VALUE_STRING : VALUE_REAL, &key) && *p == ':';
    if (ok)
    {
        ++p;
        ok = ParseField(&p, (flag & 2) ? VALUE_STRING : VALUE_REAL, &value) && *p != ':';
    }
    if (ok) into->Add(&key, &value); // a key named twice keeps its first value, as Add does
    ScriptValue_FreeString(&key);
    ScriptValue_FreeString(&value);
    *cursor = p;
    return ok;
}
} // namespace

char* CDS_Map::Write() const
{
    size_t room = 1; // the terminator, also of the empty text
    for (Node* n = FirstFrom(m_pTable, 0); n; n = After(m_pTable, n))
        room +=
            4 + FieldRoom(n->value->keyKind, n->value->key) + FieldRoom(n->value->valueKind, n->value->value);
    char* text = static_cast<char*>(VL_ALLOC(room, false));
    if (!text) return nullptr;
    char* out = text;
    for (Node* n = FirstFrom(m_pTable, 0); n; n = After(m_pTable, n))
    {
        const CDS_MapEntry* e = n->value;
        if (out != text) *out++ = ',';
        *out++ = static_cast<char>('0' + (e->keyKind == VALUE_STRING ? 1 : 0) +
                                   (e->valueKind == VALUE_STRING ? 2 : 0));
        *out++ = ':';
        out = PutField(out, e->keyKind, e->key);
        *out++ = ':';
        out = PutField(out, e->valueKind, e->value);
    }
    *out = 0;
    return text;
}

bool CDS_Map::Read(const char* text)
{
    CDS_Map read;
    const char* p = text ? text : "";
    while (*p)
    {
        if (!ParseEntry(&p, &read)) return false;
        if (*p == ',' && !*++p) return false; // a separator must lead to another entry
    }
    std::swap(m_pTable, read.m_pTable); // the old entries go with the temporary map
    if (!m_pTable) m_pTable = new Hash<CDS_MapEntry>(kBuckets);
    return true;
}

int32_t DS_MapFromPairs(int32_t count, const DSMapPair* pairs)
{
    auto* map = new CDS_Map();
    for (int32_t i = 0; i < count; ++i)
    {
        const ScriptValue key = {VALUE_STRING, const_cast<char*>(pairs[i].key), 0};
        const ScriptValue value = pairs[i].text
                                      ? ScriptValue{VALUE_STRING, const_cast<char*>(pairs[i].text), 0}
                                      : ScriptValue{VALUE_REAL, nullptr, pairs[i].real};
        map->Add(&key, &value);
    }
    const int32_t handle = DS_Map_NewIndex();
    g_DSMaps.items[handle] = map;
    return handle;
}
