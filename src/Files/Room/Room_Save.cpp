/*
 * Writes a room with its backgrounds, views, instances and tiles to a stream and rebuilds it from
 * one. CRoom::SaveToStream sets the order of the fields, and CRoom::LoadFromSaveStream has to read
 * them back in that order, since nothing but the leading marker and the counts tells what comes
 * next. The helpers form save and load pairs that mirror each other field by field. Loading fills
 * the room in place, so a false result leaves it partly filled.
 */
#include "Files/Base/Base.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Local.h"
#include "Files/Run/Instance.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <initializer_list>

namespace
{
// Written first and checked first: a stream that stands at anything else is refused before a room
// field is read. Changing the number makes existing saves unreadable.
constexpr int32_t kRoomMarker = 540;

void SaveBackground(CStream* s, const RoomBackground& b)
{
    s->WriteBoolean(b.visible);
    s->WriteBoolean(b.foreground);
    s->WriteInteger(b.index);
    s->WriteReal(b.x);
    s->WriteReal(b.y);
    s->WriteBoolean(b.htiled);
    s->WriteBoolean(b.vtiled);
    s->WriteReal(b.xscale);
    s->WriteReal(b.yscale);
    s->WriteReal(b.hspeed);
    s->WriteReal(b.vspeed);
    s->WriteInteger(b.blend);
    s->WriteReal(b.alpha);
}

// The mirror of SaveBackground: a field added or moved in one has to change in the other too, or
// everything after it in the stream is read shifted.
void LoadBackground(CStream* s, RoomBackground& b)
{
    b.visible = s->ReadBoolean();
    b.foreground = s->ReadBoolean();
    b.index = s->ReadInteger();
    b.x = s->ReadReal();
    b.y = s->ReadReal();
    b.htiled = s->ReadBoolean();
    b.vtiled = s->ReadBoolean();
    b.xscale = s->ReadReal();
    b.yscale = s->ReadReal();
    b.hspeed = s->ReadReal();
    b.vspeed = s->ReadReal();
    b.blend = s->ReadInteger();
    b.alpha = s->ReadReal();
}

void SaveView(CStream* s, const RoomViewRecord& v)
{
    s->WriteBoolean(v.visible);
    for (int32_t n : {v.xview, v.yview, v.wview, v.hview, v.xport, v.yport, v.wport, v.hport})
        s->WriteInteger(n);
    s->WriteReal(v.angle);
    for (int32_t n : {v.hborder, v.vborder, v.hspeed, v.vspeed, v.object}) s->WriteInteger(n);
}

void LoadView(CStream* s, RoomViewRecord& v)
{
    v.visible = s->ReadBoolean();
    for (int32_t* n : {&v.xview, &v.yview, &v.wview, &v.hview, &v.xport, &v.yport, &v.wport, &v.hport})
        *n = s->ReadInteger();
    v.angle = s->ReadReal();
    for (int32_t* n : {&v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object}) *n = s->ReadInteger();
}

// A count from the stream, refused when negative or when the stream has already come up short.
bool ReadCount(CStream* s, int32_t* count)
{
    *count = s->ReadInteger();
    return !s->m_ReadError && *count >= 0;
}
} // namespace

void CRoom::SaveToStream(CStream* s)
{
    s->WriteInteger(kRoomMarker);
    s->WriteString(caption);
    s->WriteInteger(width);
    s->WriteInteger(height);
    s->WriteInteger(speed);
    s->WriteBoolean(persistent);
    s->WriteInteger(colour);
    s->WriteBoolean(show_colour);
    s->WriteString(code_text);
    s->WriteInteger(8);
    for (RoomBackground* b : backgrounds) SaveBackground(s, *b);
    s->WriteBoolean(views_enabled);
    s->WriteInteger(8);
    for (RoomViewRecord* v : views) SaveView(s, *v);
    s->WriteInteger(active.count);
    for (CInstance* i = active.first; i; i = i->next) i->SaveToStream(s);
    s->WriteInteger(deactivated_list.count);
    for (CInstance* i = deactivated_list.first; i; i = i->next) i->SaveToStream(s);
    s->WriteInteger(tile_count);
    for (int32_t k = 0; k < tile_count; ++k)
    {
        const RoomTile& t = tiles[k];
        s->WriteReal(t.x);
        s->WriteReal(t.y);
        for (int32_t n : {t.background, t.left, t.top, t.width, t.height}) s->WriteInteger(n);
        s->WriteReal(t.depth);
        s->WriteInteger(t.id);
        s->WriteReal(t.xscale);
        s->WriteReal(t.yscale);
        s->WriteInteger(t.blend);
        s->WriteReal(t.alpha);
        s->WriteBoolean(t.visible);
    }
}

bool CRoom::LoadFromSaveStream(CStream* s)
{
    Clear();
    // A shortfall left over from an earlier read must not fail this load, as ReadCount looks at
    // the same flag.
    s->m_ReadError = 0;
    if (s->ReadInteger() != kRoomMarker) return false;
    VL_FREE(caption);
    caption = s->ReadString();
    width = s->ReadInteger();
    height = s->ReadInteger();
    speed = s->ReadInteger();
    persistent = s->ReadBoolean();
    colour = s->ReadInteger();
    show_colour = s->ReadBoolean();
    VL_FREE(code_text);
    code_text = s->ReadString();
    // Records past the eighth are read and let go: a room has eight of each.
    int32_t count = 0;
    if (!ReadCount(s, &count)) return false;
    for (int32_t k = 0; k < count && !s->m_ReadError; ++k)
    {
        // Takes the records past the eighth so that the stream still moves on: with a count of 10,
        // records 8 and 9 land here and the next field starts in the right place.
        RoomBackground spare;
        LoadBackground(s, k < 8 ? *backgrounds[k] : spare);
    }
    views_enabled = s->ReadBoolean();
    if (!ReadCount(s, &count)) return false;
    for (int32_t k = 0; k < count && !s->m_ReadError; ++k)
    {
        RoomViewRecord spare;
        LoadView(s, k < 8 ? *views[k] : spare);
    }
    // Pass 0 reads the active list and pass 1 the deactivated one, in the order they were written.
    for (int pass = 0; pass < 2; ++pass)
    {
        if (!ReadCount(s, &count)) return false;
        for (int32_t k = 0; k < count; ++k)
        {
            // Made without entering an object's list: LoadFromStream joins the right one once the
            // stored object index is known.
            CInstance* i = new CInstance(0, 0, 0, 0, false);
            i->LoadFromStream(s);
            if (s->m_ReadError)
            {
                // No room list holds this instance yet, so it is deleted here; those loaded before
                // it stay in the room.
                delete i;
                return false;
            }
            // Set after loading, so that the depth read by LoadFromStream is not reported as a
            // change within a list the instance has yet to join.
            i->in_room = true;
            if (pass == 0)
                active.InsertByDepth(i);
            else
                deactivated_list.Append(i);
        }
    }
    if (!ReadCount(s, &count)) return false;
    ClearTiles();
    for (int32_t k = 0; k < count; ++k)
    {
        RoomTile t;
        t.x = s->ReadReal();
        t.y = s->ReadReal();
        for (int32_t* n : {&t.background, &t.left, &t.top, &t.width, &t.height}) *n = s->ReadInteger();
        t.depth = s->ReadReal();
        t.id = s->ReadInteger();
        t.xscale = s->ReadReal();
        t.yscale = s->ReadReal();
        t.blend = s->ReadInteger();
        t.alpha = s->ReadReal();
        t.visible = s->ReadBoolean();
        if (s->m_ReadError) return false;
        // The tile keeps the id it was saved under; CRoom::AddTile would give it a new one.
        if (Room_AppendTile(this, t) < 0) return false;
    }
    return !s->m_ReadError;
}
