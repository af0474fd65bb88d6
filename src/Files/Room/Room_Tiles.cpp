/*
 * Keeps a room's tiles in one growing array and finds, changes and deletes them by id, place or
 * depth. New tiles go to the end, deletion closes the gaps without changing the order, and
 * SortTiles arranges the array by falling depth. An index therefore holds only until a deletion or
 * sort, and a pointer into the array only until it grows. last_tile remembers the index found or
 * added last, as a shortcut that FindTile checks before using.
 */
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Local.h"
#include "Files/Run/Run_World.h"
#include "Files/GameFile/GameFile.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
// The area runs from (x, y) to (x + width * xscale, y + height * yscale).
bool ContainsOpen(const RoomTile& t, double px, double py)
{
    // The far edges are left out: a tile at x 32, 16 wide at scale 1, covers 32 up to but not
    // including 48, so tiles side by side do not both claim the shared edge.
    return px >= t.x && py >= t.y && px < t.x + t.width * t.xscale && py < t.y + t.height * t.yscale;
}

bool ContainsClosed(const RoomTile& t, double px, double py)
{
    return px >= t.x && py >= t.y && px <= t.x + t.width * t.xscale && py <= t.y + t.height * t.yscale;
}
} // namespace

int32_t Room_AppendTile(CRoom* room, const RoomTile& tile)
{
    if (room->tile_count >= room->tile_capacity)
    {
        int32_t capacity = room->tile_capacity + 10;
        void* grown = VL_REALLOC(room->tiles, static_cast<size_t>(capacity) * sizeof(RoomTile));
        // The room's fields change only once the growth has succeeded, so a failed append leaves
        // its array, count and capacity as they were.
        if (!grown) return -1;
        room->tiles = static_cast<RoomTile*>(grown);
        room->tile_capacity = capacity;
    }
    room->tiles[room->tile_count] = tile;
    return room->tile_count++;
}

int32_t CRoom::AddTile(const RoomTile& tile)
{
    int32_t index = Room_AppendTile(this, tile);
    if (index < 0) return -1;
    tiles[index].id = ++Tile_LastId;
    last_tile = index;
    return index;
}

void CRoom::CopyTilesFrom(const CRoom* source)
{
    ClearTiles();
    for (int32_t i = 0; i < source->tile_count; ++i) Room_AppendTile(this, source->tiles[i]);
}

int32_t CRoom::FindTile(int32_t id)
{
    if (last_tile >= 0 && last_tile < tile_count && tiles[last_tile].id == id) return last_tile;
    for (int32_t i = 0; i < tile_count; ++i)
        if (tiles[i].id == id)
        {
            last_tile = i;
            return i;
        }
    return -1;
}

void CRoom::DeleteTile(int32_t index)
{
    if (index < 0 || index >= tile_count) return;
    std::memmove(tiles + index, tiles + index + 1,
                 static_cast<size_t>(tile_count - index - 1) * sizeof(RoomTile));
    --tile_count;
}

int32_t CRoom::FindTileAt(int32_t x, int32_t y, bool foreground)
{
    for (int32_t i = 0; i < tile_count; ++i)
    {
        const RoomTile& t = tiles[i];
        // Depths below 0 are foreground, 0 and above background. The first match in array order
        // wins.
        if ((t.depth < 0) == foreground && ContainsOpen(t, x, y))
        {
            last_tile = i;
            return i;
        }
    }
    return -1;
}

// One pass that moves every kept tile to the next free place from the front.
template <typename Keep> void CRoom::KeepTiles(Keep keep)
{
    // With B dropped from A B C D, C moves to place 1 and D to place 2. The target index never
    // passes the reading index, so no unread tile is overwritten.
    int32_t to = 0;
    for (int32_t i = 0; i < tile_count; ++i)
        if (keep(tiles[i])) tiles[to++] = tiles[i];
    tile_count = to;
}

int32_t CRoom::DeleteTileAt(int32_t x, int32_t y, bool foreground)
{
    KeepTiles(
        [&](const RoomTile& t)
        {
            // Here a tile at depth 0 belongs to both layers and the far edges count. The result is
            // the number of tiles left, not the number deleted.
            bool layer = foreground ? t.depth <= 0 : t.depth >= 0;
            return !(layer && ContainsClosed(t, x, y));
        });
    return tile_count;
}

void CRoom::TileLayerHide(double depth)
{
    for (int32_t i = 0; i < tile_count; ++i)
        if (tiles[i].depth == depth) tiles[i].visible = false;
}

void CRoom::TileLayerShow(double depth)
{
    for (int32_t i = 0; i < tile_count; ++i)
        if (tiles[i].depth == depth) tiles[i].visible = true;
}

void CRoom::TileLayerDelete(double depth)
{
    KeepTiles([&](const RoomTile& t) { return t.depth != depth; });
}

void CRoom::TileLayerShift(double depth, double dx, double dy)
{
    for (int32_t i = 0; i < tile_count; ++i)
        if (tiles[i].depth == depth)
        {
            tiles[i].x += dx;
            tiles[i].y += dy;
        }
}

int32_t CRoom::TileLayerFind(double depth, double x, double y)
{
    for (int32_t i = 0; i < tile_count; ++i)
        if (tiles[i].depth == depth && ContainsOpen(tiles[i], x, y))
        {
            last_tile = i;
            return i;
        }
    return -1;
}

void CRoom::TileLayerDeleteAt(double depth, double x, double y)
{
    KeepTiles([&](const RoomTile& t) { return !(t.depth == depth && ContainsOpen(t, x, y)); });
}

void CRoom::TileLayerDepth(double depth, double newDepth)
{
    for (int32_t i = 0; i < tile_count; ++i)
        if (tiles[i].depth == depth) tiles[i].depth = newDepth;
}

void CRoom::ClearTiles()
{
    VL_FREE(tiles);
    tiles = nullptr;
    tile_count = 0;
    // The capacity has to fall with the pointer, or the next Room_AppendTile would skip the
    // allocation and write through null.
    tile_capacity = 0;
}

void CRoom::SortTiles()
{
    bool ordered = true;
    for (int32_t i = 0; i + 1 < tile_count && ordered; ++i) ordered = tiles[i].depth >= tiles[i + 1].depth;
    if (ordered) return;
    // Insertion sort: stable, so tiles of equal depth keep their order.
    for (int32_t i = 1; i < tile_count; ++i)
    {
        RoomTile moving = tiles[i];
        int32_t j = i;
        // Only a strictly greater depth passes: of depths 10, 5, 10 the last moves ahead of the 5
        // but stays behind the first 10.
        while (j > 0 && moving.depth > tiles[j - 1].depth)
        {
            tiles[j] = tiles[j - 1];
            --j;
        }
        tiles[j] = moving;
    }
}
