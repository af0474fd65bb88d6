// A room: its size, speed, colour, eight background layers, eight views,
// placed instances, tiles and creation code. The room table holds one CRoom
// per room of the game, filled from the ROOM chunk (its definition); the room
// that runs is a separate CRoom made from a definition when the room starts,
// and owns the live instances in an active and a deactivated list.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Platform/cARRAY.h"
#include "Files/Room/Room_InstanceList.h"

#include <cstdint>

class CCode;
class CInstance;
class CPhysicsWorld;
class CStream;

struct RoomBackground
{
    bool visible = false;     // false
    bool foreground = false;  // drawn over the instances; false
    int32_t index = -1;       // background resource, -1 none
    double x = 0, y = 0;      // offset in room pixels; 0
    bool htiled = true;       // repeated across; true
    bool vtiled = true;       // repeated down; true
    double hspeed = 0;        // pixels per step; 0
    double vspeed = 0;        // pixels per step; 0
    double xscale = 1;        // 1
    double yscale = 1;        // 1
    int32_t blend = 0xFFFFFF; // colour 0x00BBGGRR; white
    double alpha = 1;         // 0 to 1; 1

    void Reset() { *this = RoomBackground(); }
};

struct RoomViewRecord
{
    bool visible = false;                                   // false
    int32_t xview = 0, yview = 0, wview = 640, hview = 480; // room area shown, pixels
    int32_t xport = 0, yport = 0, wport = 640, hport = 480; // where it shows in the window, pixels
    double angle = 0;                                       // degrees; 0
    int32_t hborder = 32, vborder = 32;                     // pixels kept round the followed object
    int32_t hspeed = -1, vspeed = -1;                       // pixels per step, -1 no limit
    int32_t object = -1;                                    // object index or instance id followed; -1
    int32_t view_surface_id = -1;                           // surface drawn into, -1 the screen

    // Everything but the surface, which only the view functions change.
    void Reset()
    {
        int32_t surface = view_surface_id;
        *this = RoomViewRecord();
        view_surface_id = surface;
    }
};

struct RoomTile
{
    double x = 0, y = 0;                              // room pixels of the top-left corner
    int32_t background = -1;                          // background resource the part comes from
    int32_t left = 0, top = 0, width = 0, height = 0; // the part, in the background's pixels
    double depth = 0;                                 // larger is further back; negative is a foreground tile
    int32_t id = 0;                                   // tile id
    double xscale = 1, yscale = 1;
    int32_t blend = 0xFFFFFF; // 0x00BBGGRR
    double alpha = 1;         // 0 to 1
    bool visible = true;
};

// One placed instance of a room's definition.
struct RoomInstanceDef
{
    int32_t x = 0, y = 0;
    int32_t object_index = 0;
    int32_t id = 0;
    int32_t codeField = -1; // as stored: code entry index or text offset; -1
    CCode* code = nullptr;  // creation code, owned by the definition; null
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF; // blend in the low 24 bits, alpha 0..255 in the top byte
    float angle = 0;
};

// One placed tile of a room's definition.
struct RoomTileDef
{
    int32_t x = 0, y = 0, background = -1, left = 0, top = 0, width = 0, height = 0, depth = 0, id = 0;
    float xscale = 1, yscale = 1;
    uint32_t colour = 0xFFFFFFFF;
};

// The placed instances and tiles a room starts with. Definitions are held by
// the room module until shutdown, so rooms copied from one another can share
// them and none outlives its definition.
struct RoomDefinition
{
    cARRAY_STRUCTURE<RoomInstanceDef> instances;
    cARRAY_STRUCTURE<RoomTileDef> tiles;
    bool ownsCode = true; // deletes the instances' creation code; false for a copy sharing it

    ~RoomDefinition();
};

class CRoom
{
public:
    int32_t last_tile = -1;          // index of the tile found last, tried first; -1
    CRoom* this_room;                // the room itself
    char* caption = nullptr;         // window caption, owned; none
    int32_t speed = 30;              // steps per second; 30
    int32_t width = 640;             // pixels; 640
    int32_t height = 480;            // pixels; 480
    bool persistent = false;         // kept when left; false
    int32_t colour = 0xC0C0C0;       // background colour 0x00BBGGRR
    bool show_colour = true;         // clear to colour before drawing; true
    RoomBackground* backgrounds[8];  // layers 0 to 7, owned
    bool views_enabled = false;      // draw through the views; false
    RoomViewRecord* views[8];        // views 0 to 7, owned
    char* code_text = nullptr;       // creation code source, owned; none
    CCode* code = nullptr;           // creation code; shared with the rooms copied from this one; null
    bool physics_enabled = false;    // the room has a physics world; false
    int32_t gravity_x = 0;           // physics gravity; 0
    int32_t gravity_y = 0;           // physics gravity; 0
    double pixels_to_metres = 0.1;   // physics scale
    TInstanceList<CInstance> active; // ascending depth
    TInstanceList<CInstance> deactivated_list; // in order of deactivation
    RoomDefinition* definition = nullptr;      // placed instances and tiles (held by the module); null
    CPhysicsWorld* physics_world = nullptr;    // owned; null
    int32_t tile_count = 0;
    int32_t tile_capacity = 0;
    RoomTile* tiles = nullptr; // managed block of tile_capacity records
    char* name = nullptr;      // owned copy; none
    bool owns_code = false;    // code is this room's to delete (a table room); false

    CRoom();
    ~CRoom(); // Free
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    void Clear();
    void Free();
    void SetName(const char* text);
    void SetCaption(const char* text); // null frees it
    // A ROOM entry at a file offset; false when any part of it lies outside the file.
    bool LoadFromChunk(const ByteReader& file, uint32_t entry);
    void Assign(const CRoom* source, bool fromDefinitions);
    void SetNewDefaults();
    // The room's record in a saved game; false for a record of another kind or one cut short.
    void SaveToStream(CStream* s);
    bool LoadFromSaveStream(CStream* s);

    // Instances.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);
    void RemoveDestroyedInstances();
    void ClearInstances();
    void ClearDeactivated();
    void UpdateActivation();
    // Moves an instance of the active list to its place for a new depth.
    void ChangeDepth(CInstance* instance, float depth);
    void ScrollBackgrounds();

    // Definitions.
    int32_t AddInstanceDef(double x, double y, int32_t objectIndex);
    int32_t AddTileDef(int32_t background, int32_t left, int32_t top, int32_t w, int32_t h, double x,
                       double y, int32_t depth, double xscale, double yscale, uint32_t colour);

    // Tiles.
    int32_t AddTile(const RoomTile& tile);
    int32_t FindTile(int32_t id);
    void DeleteTile(int32_t index);
    int32_t FindTileAt(int32_t x, int32_t y, bool foreground);
    int32_t DeleteTileAt(int32_t x, int32_t y, bool foreground);
    void TileLayerHide(double depth);
    void TileLayerShow(double depth);
    void TileLayerDelete(double depth);
    void TileLayerShift(double depth, double dx, double dy);
    int32_t TileLayerFind(double depth, double x, double y);
    void TileLayerDeleteAt(double depth, double x, double y);
    void TileLayerDepth(double depth, double newDepth);
    void ClearTiles();
    void SortTiles();

private:
    void CopyTilesFrom(const CRoom* source);
    template <typename Keep> void KeepTiles(Keep keep);
};
