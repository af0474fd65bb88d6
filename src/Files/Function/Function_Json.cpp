// JSON texts to nested data-structure maps and lists and back, on json-c,
// and the HTTP request functions. A nested list or map is held in its
// parent as a value marked with its kind whose real is its handle.
#include "Files/Function/Function_Local.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Host/Http/HostHttp.h"
#include "Platform/MemoryManager.h"

#include <json-c/json.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Encoding stops here: deeper containers, a container inside itself, and
// values past the budget become null, so no map can make the walk endless.
constexpr int32_t kEncodeDepth = 64;
constexpr int64_t kEncodeBudget = 1000000; // values encoded by one json_encode

#define JSON_FN(name)                                                                                        \
    void name(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args)
#define JSON_UNUSED                                                                                          \
    (void)self;                                                                                              \
    (void)other

// ---- Decoding ----

int32_t DecodeObject(json_object* object);
int32_t DecodeArray(json_object* array);

// The script value of a JSON value; false for null (a member then is skipped).
bool DecodeValue(json_object* v, ScriptValue* out)
{
    *out = ScriptValue{VALUE_REAL, nullptr, 0};
    switch (json_object_get_type(v))
    {
        case json_type_null:
            return false;
        case json_type_boolean:
            out->real = json_object_get_boolean(v) ? 1 : 0;
            return true;
        case json_type_int:
            out->real = json_object_get_int(v);
            return true;
        case json_type_double:
            out->real = json_object_get_double(v);
            return true;
        case json_type_string:
            out->kind = VALUE_STRING;
            out->string = const_cast<char*>(json_object_get_string(v)); // borrowed; the containers copy it
            return true;
        case json_type_object:
            out->kind = VALUE_MAP_MARK;
            out->real = DecodeObject(v);
            return true;
        case json_type_array:
            out->kind = VALUE_LIST_MARK;
            out->real = DecodeArray(v);
            return true;
    }
    return false;
}

// A new map of the object's members; it takes its handle after its children.
int32_t DecodeObject(json_object* object)
{
    auto* map = new CDS_Map();
    json_object_object_foreach(object, key, member)
    {
        ScriptValue value;
        if (!DecodeValue(member, &value)) continue;
        const ScriptValue k{VALUE_STRING, key, 0};
        map->Add(&k, &value);
    }
    const int32_t handle = DS_Map_NewIndex();
    g_DSMaps.items[handle] = map;
    return handle;
}

int32_t DecodeArray(json_object* array)
{
    auto* list = new CDS_List();
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i)
    {
        ScriptValue value;
        DecodeValue(json_object_array_get_idx(array, i), &value); // a null is the real 0
        list->Add(&value);
    }
    const int32_t handle = DS_List_NewIndex();
    g_DSLists.items[handle] = list;
    return handle;
}

std::string Wrapped(const char* text)
{
    return std::string("{ \"default\" : \"") + text + "\" }";
}

// The object parsed from the text, or null.
json_object* ParseObject(const std::string& text)
{
    json_object* root = json_tokener_parse(text.c_str());
    if (root && json_object_get_type(root) != json_type_object)
    {
        json_object_put(root);
        root = nullptr;
    }
    return root;
}

bool LooksLikeObject(const char* text)
{
    const char* first = text;
    while (*first && static_cast<unsigned char>(*first) <= ' ') ++first;
    const char* last = text + std::strlen(text);
    while (last > first && static_cast<unsigned char>(last[-1]) <= ' ') --last;
    return last - first >= 2 && *first == '{' && last[-1] == '}';
}

JSON_FN(F_JsonDecode)
{
    JSON_UNUSED;
    Function_SetReal(result, -1);
    std::string text;
    if (Function_ArgIsString(argc, args, 0))
    {
        const char* t = Function_ArgText(argc, args, 0);
        text = t ? t : "";
    }
    else
    {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%.2f", Function_ArgReal(argc, args, 0));
        text = buffer;
    }
    const std::string whole = LooksLikeObject(text.c_str()) ? text : Wrapped(text.c_str());
    json_object* root = ParseObject(whole);
    if (!root) root = ParseObject(Wrapped(text.c_str()));
    if (!root) return;
    const int32_t handle = DecodeObject(root);
    json_object_put(root);
    Function_SetReal(result, handle);
}

// ---- Encoding ----

// Reals print as "%lf" does: six decimals, integral or not.
json_object* NewReal(double v)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%lf", v);
    return json_object_new_double_s(v, buffer);
}

struct Encoder
{
    std::vector<const void*> path; // the containers being encoded, outermost first
    int64_t budget = kEncodeBudget;

    bool Enter(const void* container)
    {
        if (static_cast<int32_t>(path.size()) >= kEncodeDepth || budget <= 0) return false;
        for (const void* p : path)
            if (p == container) return false;
        path.push_back(container);
        return true;
    }

    json_object* Value(const ScriptValue& v)
    {
        --budget;
        if (budget < 0) return nullptr;
        if (v.kind == VALUE_STRING) return json_object_new_string(v.string ? v.string : "");
        if (v.kind == VALUE_MAP_MARK)
        {
            const int32_t h = Function_TruncToInt(v.real);
            const CDS_Map* m = h >= 0 && h < g_DSMaps.capacity ? g_DSMaps.Get(h) : nullptr;
            return m ? Map(m) : nullptr;
        }
        if (v.kind == VALUE_LIST_MARK)
        {
            const int32_t h = Function_TruncToInt(v.real);
            const CDS_List* l = h >= 0 && h < g_DSLists.capacity ? g_DSLists.Get(h) : nullptr;
            return l ? List(l) : nullptr;
        }
        return NewReal(v.real);
    }

    json_object* Map(const CDS_Map* map)
    {
        if (!Enter(map)) return nullptr;
        json_object* object = json_object_new_object();
        for (const CDS_MapEntry* e = map->FindFirst(); e;)
        {
            const ScriptValue key = e->GetKey();
            std::string name;
            if (key.kind == VALUE_STRING)
                name = key.string ? key.string : "";
            else
                name = std::to_string(Function_TruncToInt(key.real));
            json_object_object_add(object, name.c_str(), Value(e->GetValue()));
            e = map->FindNext(&key);
        }
        path.pop_back();
        return object;
    }

    json_object* List(const CDS_List* list)
    {
        if (!Enter(list)) return nullptr;
        json_object* array = json_object_new_array();
        for (int32_t i = 0; i < list->m_Count; ++i) json_object_array_add(array, Value(list->m_pSlots[i]));
        path.pop_back();
        return array;
    }
};

JSON_FN(F_JsonEncode)
{
    JSON_UNUSED;
    ScriptValue_SetString(result, nullptr);
    const CDS_Map* map = g_DSMaps.Get(Function_TruncToInt(Function_ArgReal(argc, args, 0)));
    if (!map) return;
    Encoder encoder;
    json_object* root = encoder.Map(map);
    ScriptValue_SetString(result, json_object_to_json_string(root));
    json_object_put(root);
}

// ---- HTTP ----

// The map an answered request hands to its event: id, url, the body up to its
// first 0 byte, the HTTP status, and status -1 when no byte arrived.
int32_t Http_BuildResultMap(HTTP_REQ_CONTEXT* r, void*, int32_t* mapIndex)
{
    const DSMapPair pairs[] = {
        {"id", static_cast<double>(r->id), nullptr},
        {"url", 0, r->url ? r->url : ""},
        {"result", 0, reinterpret_cast<const char*>(r->buffer)},
        {"http_status", static_cast<double>(r->httpStatus), nullptr},
        {"status", r->received > 0 ? 0.0 : -1.0, nullptr},
    };
    *mapIndex = DS_MapFromPairs(5, pairs);
    return 62;
}

// Only web addresses start a request; anything else answers -1 and takes no id.
template <bool Post> JSON_FN(F_HttpRequest)
{
    JSON_UNUSED;
    const char* url = Function_ArgText(argc, args, 0);
    if (!Http_IsWebAddress(url))
    {
        Function_SetReal(result, -1);
        return;
    }
    const char* body = Function_ArgText(argc, args, 1);
    Function_SetReal(result,
                     Post ? LoadSave_HttpPost(url, body ? body : "", Http_BuildResultMap, nullptr, nullptr)
                          : LoadSave_HttpGet(url, nullptr, Http_BuildResultMap, nullptr, nullptr));
}
} // namespace

void Function_Json_Register()
{
    static const FunctionEntry kJson[] = {
        {"http_post_string", F_HttpRequest<true>, 2},
        {"http_get", F_HttpRequest<false>, 1},
        {"json_encode", F_JsonEncode, 1},
        {"json_decode", F_JsonDecode, 1},
    };
    Function_AddAll(kJson);
}
