// The tiles of the running room as game code sees them: queried and changed
// by id, added, found at a point and deleted, and handled a layer (one depth)
// at a time. A tile id that names no tile of the room answers 0 after the
// report. Tile positions, scales, depths and alphas are kept in single
// precision, as the tile record holds them.
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Local.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"

namespace
{
#define TILE_FN(fn)                                                                                          \
    void fn([[maybe_unused]] ScriptValue* result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,     \
            [[maybe_unused]] ScriptValue* args)

constexpr auto F = Function_ArgFloat;

// The tile named by id in the running room; null after the report.
RoomTile* FoundTile(int32_t id)
{
    int32_t at = CurrentRoom ? CurrentRoom->FindTile(id) : -1;
    if (at < 0)
    {
        Code_Error_Report("Tile does not exist.", false);
        return nullptr;
    }
    return &CurrentRoom->tiles[at];
}
RoomTile* TileArg(int32_t argc, const ScriptValue* args)
{
    return FoundTile(Function_ArgInt(argc, args, 0));
}

// The id of the tile at a position of the room's list, or -1.
double IdAt(int32_t at)
{
    return at >= 0 ? CurrentRoom->tiles[at].id : -1;
}

// ---- queries ----
// A query answers one field of the tile (a flag as 1 or 0); without the tile the answer stays 0.
template <auto Field> TILE_FN(F_TileGet)
{
    if (RoomTile* t = TileArg(argc, args)) Function_SetReal(result, static_cast<double>(t->*Field));
}

// The position queries take the id in single precision first.
TILE_FN(F_TileGetX)
{
    if (RoomTile* t = FoundTile(Function_ArgIntF(argc, args, 0))) Function_SetReal(result, t->x);
}
TILE_FN(F_TileGetY)
{
    if (RoomTile* t = FoundTile(Function_ArgIntF(argc, args, 0))) Function_SetReal(result, t->y);
}

// ---- settings ----
TILE_FN(F_TileSetVisible)
{
    if (RoomTile* t = TileArg(argc, args)) t->visible = Function_ArgBoolF(argc, args, 1);
}
TILE_FN(F_TileSetBackground)
{
    if (RoomTile* t = TileArg(argc, args)) t->background = Function_ArgIntF(argc, args, 1);
}
TILE_FN(F_TileSetRegion)
{
    if (RoomTile* t = TileArg(argc, args))
    {
        t->left = Function_ArgIntF(argc, args, 1);
        t->top = Function_ArgIntF(argc, args, 2);
        t->width = Function_ArgIntF(argc, args, 3);
        t->height = Function_ArgIntF(argc, args, 4);
    }
}
TILE_FN(F_TileSetPosition)
{
    if (RoomTile* t = TileArg(argc, args))
    {
        t->x = F(argc, args, 1);
        t->y = F(argc, args, 2);
    }
}
TILE_FN(F_TileSetDepth)
{
    // The list is put in depth order again when the room is next drawn.
    if (RoomTile* t = TileArg(argc, args)) t->depth = F(argc, args, 1);
}
TILE_FN(F_TileSetScale)
{
    if (RoomTile* t = TileArg(argc, args))
    {
        t->xscale = F(argc, args, 1);
        t->yscale = F(argc, args, 2);
    }
}
TILE_FN(F_TileSetBlend)
{
    if (RoomTile* t = TileArg(argc, args)) t->blend = Function_ArgInt(argc, args, 1);
}
TILE_FN(F_TileSetAlpha)
{
    if (RoomTile* t = TileArg(argc, args)) t->alpha = F(argc, args, 1);
}

// ---- management ----
TILE_FN(F_TileAdd)
{
    Function_SetReal(result, -1);
    RoomTile t;
    t.background = Function_ArgInt(argc, args, 0);
    if (!Background_Exists(t.background))
    {
        Code_Error_Report("Background does not exist.", false);
        return;
    }
    if (!CurrentRoom) return;
    t.left = Function_ArgInt(argc, args, 1);
    t.top = Function_ArgInt(argc, args, 2);
    t.width = Function_ArgInt(argc, args, 3);
    t.height = Function_ArgInt(argc, args, 4);
    t.x = F(argc, args, 5);
    t.y = F(argc, args, 6);
    t.depth = F(argc, args, 7);
    int32_t at = CurrentRoom->AddTile(t);
    if (at >= 0) Function_SetReal(result, CurrentRoom->tiles[at].id);
}

TILE_FN(F_TileFind)
{
    Function_SetReal(result, -1);
    if (!CurrentRoom) return;
    Function_SetReal(
        result, IdAt(CurrentRoom->FindTileAt(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1),
                                             ScriptValue_IsTrue(Function_ArgReal(argc, args, 2)))));
}

TILE_FN(F_TileLayerFind)
{
    Function_SetReal(result, -1);
    if (!CurrentRoom) return;
    Function_SetReal(result,
                     IdAt(CurrentRoom->TileLayerFind(F(argc, args, 0), Function_ArgReal(argc, args, 1),
                                                     Function_ArgReal(argc, args, 2))));
}

TILE_FN(F_TileExists)
{
    Function_SetReal(result,
                     CurrentRoom && CurrentRoom->FindTile(Function_ArgInt(argc, args, 0)) >= 0 ? 1 : 0);
}

TILE_FN(F_TileDelete)
{
    int32_t id = Function_ArgInt(argc, args, 0);
    if (FoundTile(id)) CurrentRoom->DeleteTile(CurrentRoom->FindTile(id));
}

TILE_FN(F_TileDeleteAt)
{
    if (CurrentRoom)
        CurrentRoom->DeleteTileAt(Function_ArgInt(argc, args, 0), Function_ArgInt(argc, args, 1),
                                  ScriptValue_IsTrue(Function_ArgReal(argc, args, 2)));
}

// The layer operations name a layer by its depth, compared as the tiles keep it.
TILE_FN(F_TileLayerHide)
{
    if (CurrentRoom) CurrentRoom->TileLayerHide(F(argc, args, 0));
}
TILE_FN(F_TileLayerShow)
{
    if (CurrentRoom) CurrentRoom->TileLayerShow(F(argc, args, 0));
}
TILE_FN(F_TileLayerDelete)
{
    if (CurrentRoom) CurrentRoom->TileLayerDelete(F(argc, args, 0));
}
TILE_FN(F_TileLayerShift)
{
    if (CurrentRoom) CurrentRoom->TileLayerShift(F(argc, args, 0), F(argc, args, 1), F(argc, args, 2));
}
TILE_FN(F_TileLayerDeleteAt)
{
    if (CurrentRoom)
        CurrentRoom->TileLayerDeleteAt(F(argc, args, 0), Function_ArgReal(argc, args, 1),
                                       Function_ArgReal(argc, args, 2));
}
TILE_FN(F_TileLayerDepth)
{
    if (CurrentRoom) CurrentRoom->TileLayerDepth(F(argc, args, 0), F(argc, args, 1));
}

constexpr FunctionEntry kTileFunctions[] = {
    {"tile_get_x", F_TileGetX, 1},
    {"tile_get_y", F_TileGetY, 1},
    {"tile_get_left", F_TileGet<&RoomTile::left>, 1},
    {"tile_get_top", F_TileGet<&RoomTile::top>, 1},
    {"tile_get_width", F_TileGet<&RoomTile::width>, 1},
    {"tile_get_height", F_TileGet<&RoomTile::height>, 1},
    {"tile_get_depth", F_TileGet<&RoomTile::depth>, 1},
    {"tile_get_visible", F_TileGet<&RoomTile::visible>, 1},
    {"tile_get_xscale", F_TileGet<&RoomTile::xscale>, 1},
    {"tile_get_yscale", F_TileGet<&RoomTile::yscale>, 1},
    {"tile_get_blend", F_TileGet<&RoomTile::blend>, 1},
    {"tile_get_alpha", F_TileGet<&RoomTile::alpha>, 1},
    {"tile_get_background", F_TileGet<&RoomTile::background>, 1},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2},
    {"tile_set_alpha", F_TileSetAlpha, 2},
    {"tile_add", F_TileAdd, 8},
    {"tile_find", F_TileFind, 3},
    {"tile_exists", F_TileExists, 1},
    {"tile_delete", F_TileDelete, 1},
    {"tile_delete_at", F_TileDeleteAt, 3},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
};
} // namespace

void Function_Tile_Register()
{
    Function_AddAll(kTileFunctions);
}
