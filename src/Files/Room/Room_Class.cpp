/*
 * Loads, copies, edits and releases rooms. LoadFromChunk checks a room entry of the game file and
 * then reads it into the room's fields and a RoomDefinition that lists its instances and tiles.
 * Assign sets up another room from such a one, sharing code and definition and building tiles
 * either from the definition or from the source's current ones. The owns_code flag tells which
 * room must delete the shared code. Clear resets most fields but leaves the name, code and physics
 * world, which Free releases.
 */
#include "Files/Room/Room_Class.h"

#include "Files/Background/Background_Main.h"
#include "Files/Base/Base.h"
#include "Files/Base/Base_Math.h"
#include "Files/Code/Code_Load.h"
#include "Files/Physics/Physics.h"
#include "Files/Room/Room_Local.h"
#include "Files/Run/Run_World.h"
#include "Files/GameFile/GameFile.h"
#include "Platform/MemoryManager.h"

#include <cmath>

namespace
{
constexpr uint32_t kEntryBase = 56;    // through the physics flag's place
constexpr uint32_t kEntryPhysics = 88; // through pixels-to-metres
// Record sizes in bytes. Each is the offset of the last field read plus its four bytes; a
// background ends with the field at 36, hence 40.
constexpr uint32_t kBackgroundRecord = 40;
constexpr uint32_t kViewRecord = 56;
constexpr uint32_t kInstanceRecord = 36;
constexpr uint32_t kTileRecord = 48;

// The outcome of the read is not passed on, so callers make sure beforehand that the offset lies
// inside the file.
int32_t I32At(const ByteReader& f, uint32_t at)
{
    int32_t v = 0;
    f.I32(at, v);
    return v;
}

float F32At(const ByteReader& f, uint32_t at)
{
    float v = 0;
    f.F32(at, v);
    return v;
}

// A stored real taken as an integer the way the processor truncates it: NaN and
// values out of range give the smallest integer.
int32_t F32AtAsInt(const ByteReader& f, uint32_t at)
{
    float v = F32At(f, at);
    // Comparisons with NaN are false, so the negated test catches it along with values out of
    // range. Others lose their fraction: 2.9 gives 2 and -2.9 gives -2.
    if (!(v > -2147483649.0f && v < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A list {count, count x record offsets}; each record must lie inside the
// file. visit(record offset, position in the list) returns false to refuse.
template <typename Visit>
bool ReadList(const ByteReader& f, uint32_t listOffset, uint32_t recordSize, Visit visit)
{
    uint32_t count = 0;
    if (!f.U32(listOffset, count)) return false;
    // Dividing the space left avoids multiplying count by 4, which could wrap round: 0x40000001
    // times 4 is 4 in 32 bits. In a file of 100 bytes, a list at 60 has room for (100 - 60 - 4) /
    // 4 = 9 offsets.
    if (count > (f.size - listOffset - 4) / 4) return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t record = 0;
        f.U32(listOffset + 4 + i * 4, record);
        if (!f.Has(record, recordSize)) return false;
        if (!visit(record, static_cast<int32_t>(i))) return false;
    }
    return true;
}

uint32_t ListCount(const ByteReader& f, uint32_t listOffset)
{
    uint32_t count = 0;
    f.U32(listOffset, count);
    return count;
}

// SetLength runs no constructor, so the new slot is assigned a default value here. The reference
// is good only until the list grows again.
template <typename T> T& AppendRecord(cARRAY_STRUCTURE<T>& list)
{
    int32_t n = list.length;
    list.SetLength(n + 1);
    list[n] = T();
    return list[n];
}

// The alpha of a stored colour: its top byte as a fraction.
double AlphaOf(uint32_t colour)
{
    // The top byte runs from 0 to 255, so 0x80 gives 128 / 255, about 0.502.
    return static_cast<double>(colour >> 24) / 255.0;
}
} // namespace

RoomDefinition::~RoomDefinition()
{
    Room_DeleteDefinitionCode(this);
}

// The eight backgrounds and views are made first, so that Clear can bring them to their starting
// values too.
CRoom::CRoom() : this_room(this)
{
    for (int i = 0; i < 8; ++i)
    {
        backgrounds[i] = new RoomBackground();
        views[i] = new RoomViewRecord();
    }
    Clear();
}

CRoom::~CRoom()
{
    Free();
}

void CRoom::Clear()
{
    // Only the pointer is dropped. Rooms set up by Assign share the definition, so deleting it
    // here would leave them with a dangling one.
    definition = nullptr;
    VL_FREE(caption);
    caption = nullptr;
    VL_FREE(code_text);
    code_text = nullptr;
    speed = 30;
    width = 640;
    height = 480;
    persistent = false;
    colour = 0xC0C0C0;
    show_colour = true;
    views_enabled = false;
    for (int i = 0; i < 8; ++i)
    {
        // Free leaves these slots null, and the destructor runs Free and so Clear again, hence the
        // tests.
        if (backgrounds[i]) backgrounds[i]->Reset();
        if (views[i]) views[i]->Reset();
    }
    ClearInstances();
    ClearDeactivated();
    ClearTiles();
    last_tile = -1;
}

// The physics world goes first, while the instances still exist, because its destructor hands each
// body's instance to the setBody hook. Every pointer is nulled, so a second call does no harm.
void CRoom::Free()
{
    delete physics_world;
    physics_world = nullptr;
    Clear();
    for (int i = 0; i < 8; ++i)
    {
        delete backgrounds[i];
        backgrounds[i] = nullptr;
        delete views[i];
        views[i] = nullptr;
    }
    // A room that borrowed its code through Assign just forgets the pointer; the owner deletes it.
    if (owns_code) Room_DeleteCode(code);
    code = nullptr;
    owns_code = false;
    VL_FREE(name);
    name = nullptr;
}

void CRoom::SetName(const char* text)
{
    VL_STRASSIGN(&name, text);
}

void CRoom::SetCaption(const char* text)
{
    if (!text)
    {
        VL_FREE(caption);
        caption = nullptr;
        return;
    }
    VL_STRASSIGN(&caption, text);
}

// Fills the room from the entry at the given offset. Versions above 5 carry a longer entry with
// the physics settings at its end.
bool CRoom::LoadFromChunk(const ByteReader& f, uint32_t entry)
{
    const bool withPhysics = g_GameHeader.version > 5;
    // This one check covers all reads at fixed offsets below: the last is at 84 with physics and
    // at 52 without, each four bytes long.
    if (!f.Has(entry, withPhysics ? kEntryPhysics : kEntryBase)) return false;
    uint32_t nameOffset = 0, captionOffset = 0;
    f.U32(entry, nameOffset);
    f.U32(entry + 4, captionOffset);
    const char* nameText = Chunk_Text(f, nameOffset);
    // Offset 0 means the room has no caption and leaves it null, while any other offset must lead
    // to readable text.
    const char* captionText = captionOffset ? Chunk_Text(f, captionOffset) : nullptr;
    if (!nameText || (captionOffset && !captionText)) return false;
    const uint32_t bgList = static_cast<uint32_t>(I32At(f, entry + 40));
    const uint32_t viewList = static_cast<uint32_t>(I32At(f, entry + 44));
    const uint32_t instList = static_cast<uint32_t>(I32At(f, entry + 48));
    const uint32_t tileList = static_cast<uint32_t>(I32At(f, entry + 52));

    // Everything is checked before anything is kept, so a refused entry leaves nothing half-made.
    auto any = [](uint32_t, int32_t) { return true; };
    // The visitor accepts every record, so this pass only tests the counts and ranges of the four
    // lists.
    if (!ReadList(f, bgList, kBackgroundRecord, any) || !ReadList(f, viewList, kViewRecord, any) ||
        !ReadList(f, instList, kInstanceRecord, any) || !ReadList(f, tileList, kTileRecord, any))
        return false;
    const char* codeText = nullptr;
    CCode* roomCode = nullptr;
    // Done after the other checks, because the CCode it yields needs an owner and a later refusal
    // would have to release it.
    if (!Room_ReadCreationCode(f, I32At(f, entry + 32), &codeText, &roomCode)) return false;

    Clear();
    RoomDefinition* def = Room_NewDefinition();
    definition = def;
    SetName(nameText);
    SetCaption(captionText);
    width = I32At(f, entry + 8);
    height = I32At(f, entry + 12);
    speed = I32At(f, entry + 16);
    persistent = I32At(f, entry + 20) != 0;
    colour = I32At(f, entry + 24);
    show_colour = I32At(f, entry + 28) != 0;
    // With precompiled code the room's text is empty; a text of its own otherwise.
    code_text = VL_STRDUP(Code_HasCompiledCode() ? "" : codeText);
    // Code from an earlier load is deleted before its pointer is replaced, but borrowed code is
    // not.
    if (owns_code) Room_DeleteCode(code);
    code = roomCode;
    owns_code = true;
    views_enabled = I32At(f, entry + 36) != 0;
    physics_enabled = false;
    if (withPhysics)
    {
        physics_enabled = I32At(f, entry + 56) != 0;
        // Gravity is kept as whole numbers, so a stored 9.8 becomes 9.
        gravity_x = F32AtAsInt(f, entry + 76);
        gravity_y = F32AtAsInt(f, entry + 80);
        pixels_to_metres = F32At(f, entry + 84);
        if (physics_enabled)
        {
            delete physics_world;
            // The room speed serves as the update speed, so a Step at that same speed makes one
            // full sub-step. The constructor's default gravity is replaced right after.
            physics_world = new CPhysicsWorld(pixels_to_metres, speed);
            physics_world->SetGravity(gravity_x, gravity_y);
        }
    }

    ReadList(f, bgList, kBackgroundRecord,
             [&](uint32_t r, int32_t k)
             {
                 if (k >= 8) return true; // a room has eight layers
                 RoomBackground& b = *backgrounds[k];
                 b.visible = I32At(f, r) != 0;
                 b.foreground = I32At(f, r + 4) != 0;
                 b.index = I32At(f, r + 8);
                 b.x = I32At(f, r + 12);
                 b.y = I32At(f, r + 16);
                 b.htiled = I32At(f, r + 20) != 0;
                 b.vtiled = I32At(f, r + 24) != 0;
                 b.hspeed = I32At(f, r + 28);
                 b.vspeed = I32At(f, r + 32);
                 b.blend = 0xFFFFFF;
                 b.alpha = 1;
                 // A nonzero flag stretches the image over the room, whose size was read above: a
                 // 320 wide image in a 640 wide room gets xscale 2. An empty image keeps its
                 // scale, which avoids dividing by zero.
                 if (I32At(f, r + 36) != 0)
                     if (const CBackground* image = Background_Data(b.index))
                     {
                         if (image->GetWidth() > 0) b.xscale = static_cast<double>(width) / image->GetWidth();
                         if (image->GetHeight() > 0)
                             b.yscale = static_cast<double>(height) / image->GetHeight();
                     }
                 return true;
             });
    ReadList(f, viewList, kViewRecord,
             [&](uint32_t r, int32_t k)
             {
                 // Records past the eighth are checked like the rest but not used.
                 if (k >= 8) return true;
                 RoomViewRecord& v = *views[k];
                 v.visible = I32At(f, r) != 0;
                 v.xview = I32At(f, r + 4);
                 v.yview = I32At(f, r + 8);
                 v.wview = I32At(f, r + 12);
                 v.hview = I32At(f, r + 16);
                 v.xport = I32At(f, r + 20);
                 v.yport = I32At(f, r + 24);
                 v.wport = I32At(f, r + 28);
                 v.hport = I32At(f, r + 32);
                 v.angle = 0;
                 v.hborder = I32At(f, r + 36);
                 v.vborder = I32At(f, r + 40);
                 v.hspeed = I32At(f, r + 44);
                 v.vspeed = I32At(f, r + 48);
                 v.object = I32At(f, r + 52);
                 return true;
             });
    // The list gets its full size up front, so the record's position k can serve as its index. The
    // first pass has shown that the count fits the file.
    def->instances.SetLength(static_cast<int32_t>(ListCount(f, instList)));
    bool codesRead = ReadList(f, instList, kInstanceRecord,
                              [&](uint32_t r, int32_t k)
                              {
                                  RoomInstanceDef& d = def->instances[k];
                                  // The slots come from SetLength without a constructor, so
                                  // defaults are set before the fields.
                                  d = RoomInstanceDef();
                                  d.x = I32At(f, r);
                                  d.y = I32At(f, r + 4);
                                  d.object_index = I32At(f, r + 8);
                                  d.id = I32At(f, r + 12);
                                  d.codeField = I32At(f, r + 16);
                                  d.xscale = F32At(f, r + 20);
                                  d.yscale = F32At(f, r + 24);
                                  f.U32(r + 28, d.colour);
                                  d.angle = F32At(f, r + 32);
                                  const char* text = nullptr;
                                  return Room_ReadCreationCode(f, d.codeField, &text, &d.code);
                              });
    def->tiles.SetLength(static_cast<int32_t>(ListCount(f, tileList)));
    ReadList(f, tileList, kTileRecord,
             [&](uint32_t r, int32_t k)
             {
                 RoomTileDef& t = def->tiles[k];
                 t.x = I32At(f, r);
                 t.y = I32At(f, r + 4);
                 t.background = I32At(f, r + 8);
                 t.left = I32At(f, r + 12);
                 t.top = I32At(f, r + 16);
                 t.width = I32At(f, r + 20);
                 t.height = I32At(f, r + 24);
                 t.depth = I32At(f, r + 28);
                 t.id = I32At(f, r + 32);
                 t.xscale = F32At(f, r + 36);
                 t.yscale = F32At(f, r + 40);
                 f.U32(r + 44, t.colour);
                 return true;
             });
    return codesRead;
}

// Makes this room a copy of source, apart from its name. With fromDefinitions the tiles are built
// from the definition's records; otherwise the source's current tiles are copied. A null source
// leaves the room cleared.
void CRoom::Assign(const CRoom* source, bool fromDefinitions)
{
    Clear();
    if (!source) return;
    SetCaption(source->caption);
    width = source->width;
    height = source->height;
    speed = source->speed;
    persistent = source->persistent;
    colour = source->colour;
    show_colour = source->show_colour;
    code_text = source->code_text ? VL_STRDUP(source->code_text) : nullptr;
    if (owns_code) Room_DeleteCode(code);
    code = source->code; // shared: the table room keeps it
    owns_code = false;
    physics_enabled = source->physics_enabled;
    gravity_x = source->gravity_x;
    gravity_y = source->gravity_y;
    pixels_to_metres = source->pixels_to_metres;
    for (int i = 0; i < 8; ++i)
    {
        *backgrounds[i] = *source->backgrounds[i];
        // The record assignment overwrites the whole view, so this room's own surface id is saved
        // and put back.
        int32_t surface = views[i]->view_surface_id;
        *views[i] = *source->views[i];
        views[i]->view_surface_id = surface;
    }
    views_enabled = source->views_enabled;
    delete physics_world;
    // Only the settings of the world are carried over; its bodies stay with the source.
    physics_world = source->physics_world ? CPhysicsWorld::CopyConstruct(source->physics_world) : nullptr;
    definition = source->definition;

    if (fromDefinitions && definition)
    {
        Room_CreateDefinedInstances(this);
        const RoomDefinition& def = *definition;
        ClearTiles();
        for (int32_t i = 0; i < def.tiles.length; ++i)
        {
            const RoomTileDef& d = def.tiles[i];
            RoomTile t;
            t.x = d.x;
            t.y = d.y;
            t.depth = d.depth;
            t.background = d.background;
            t.left = d.left;
            t.top = d.top;
            t.width = d.width;
            t.height = d.height;
            t.id = d.id;
            t.xscale = d.xscale;
            t.yscale = d.yscale;
            // The stored colour is split: 0x80FF8040 gives blend 0xFF8040 and an alpha of 128 /
            // 255.
            t.blend = static_cast<int32_t>(d.colour & 0xFFFFFF);
            t.alpha = AlphaOf(d.colour);
            t.visible = true;
            Room_AppendTile(this, t);
        }
    }
    else
        CopyTilesFrom(source);
    // Runs for both ways of making tiles, so the source's instances are handled even when defined
    // ones were created above.
    Room_CopyInstances(this, source);
}

void CRoom::SetNewDefaults()
{
    Clear();
    definition = Room_NewDefinition();
    SetName("NewRoom");
    // An empty text, not the null that Clear leaves.
    SetCaption("");
    speed = 30;
}

// Moves each layer by its speed, visible or not, with no wrapping at the room's edges. The slots
// must be filled, so it cannot be called after Free.
void CRoom::ScrollBackgrounds()
{
    for (RoomBackground* b : backgrounds)
    {
        b->x += b->hspeed;
        b->y += b->vspeed;
    }
}

// Adds a record to the definition, not a live instance. The definition may be shared, so other
// rooms holding it see the new record too. Fields not set here keep their defaults.
int32_t CRoom::AddInstanceDef(double x, double y, int32_t objectIndex)
{
    if (!definition) definition = Room_NewDefinition();
    RoomInstanceDef& d = AppendRecord(definition->instances);
    d.x = Math_TruncToInt(x);
    d.y = Math_TruncToInt(y);
    d.object_index = objectIndex;
    d.id = Instance_NextId();
    d.colour = 0xFFFFFFFF;
    return d.id;
}

// Adds a tile record to the definition and returns its id. The top byte of colourValue is the
// alpha and the low three bytes the blend, which Assign separates when it builds the tile.
int32_t CRoom::AddTileDef(int32_t background, int32_t left, int32_t top, int32_t w, int32_t h, double x,
                          double y, int32_t depth, double xscale, double yscale, uint32_t colourValue)
{
    if (!definition) definition = Room_NewDefinition();
    RoomTileDef& t = AppendRecord(definition->tiles);
    t.background = background;
    t.left = left;
    t.top = top;
    t.width = w;
    t.height = h;
    t.x = Math_TruncToInt(x);
    t.y = Math_TruncToInt(y);
    t.depth = depth;
    t.xscale = static_cast<float>(xscale);
    t.yscale = static_cast<float>(yscale);
    t.colour = colourValue;
    // The counter is raised before use, so after 100 the next tile gets 101 and no id is handed
    // out twice in a row.
    t.id = ++Tile_LastId;
    return t.id;
}
