/*
 * Builds game files in memory for tests. GameFileBuilder only queues chunks, each a name with a
 * function that writes its body; Build runs those functions, lays the bodies out behind a FORM
 * header, adds the string chunk and returns the bytes. ChunkWriter lets a body point at strings
 * and labels whose place is not known yet: it writes a zero word and notes a fixup, which Build
 * fills in once the chunks have their positions. The entry writers turn one description into one
 * record, and Table puts such records behind a list of offsets. PicturePages makes texture pages
 * with the images they show.
 */
#include "support/GameFileBuilder.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace vl_test
{
namespace
{
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// T sets the width in the file, so callers cast sizes to a fixed 32-bit type first; a bare size_t
// would take eight bytes on a 64-bit host.
template <typename T> void Append(std::vector<uint8_t>& b, T v)
{
    size_t at = b.size();
    b.resize(at + sizeof(T));
    std::memcpy(b.data() + at, &v, sizeof(T));
}
} // namespace

ChunkWriter& ChunkWriter::U8(uint8_t v)
{
    return Append(m_Bytes, v), *this;
}
ChunkWriter& ChunkWriter::U16(uint16_t v)
{
    return Append(m_Bytes, v), *this;
}
ChunkWriter& ChunkWriter::I16(int16_t v)
{
    return Append(m_Bytes, v), *this;
}
ChunkWriter& ChunkWriter::U32(uint32_t v)
{
    return Append(m_Bytes, v), *this;
}
ChunkWriter& ChunkWriter::I32(int32_t v)
{
    return Append(m_Bytes, v), *this;
}
ChunkWriter& ChunkWriter::F32(float v)
{
    return Append(m_Bytes, v), *this;
}
ChunkWriter& ChunkWriter::F64(double v)
{
    return Append(m_Bytes, v), *this;
}

ChunkWriter& ChunkWriter::Bytes(const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), p, p + n);
    return *this;
}

ChunkWriter& ChunkWriter::Zeros(size_t n)
{
    m_Bytes.resize(m_Bytes.size() + n, 0);
    return *this;
}

// The fixup has to be noted before U32 moves the end, as it holds the start of the zero word.
// Build later puts the file offset of the text's first character there, past the length word.
ChunkWriter& ChunkWriter::String(const std::string& text)
{
    m_Fixups.push_back({m_Bytes.size(), "", true, text});
    return U32(0);
}

// The label may be set later or in another chunk, since Build gathers the labels of all chunks
// before it resolves an offset. A label that is set nowhere makes Build throw.
ChunkWriter& ChunkWriter::Offset(const std::string& label)
{
    m_Fixups.push_back({m_Bytes.size(), label, false, ""});
    return U32(0);
}

// The position counts from the start of this chunk's body; Build adds the body's place in the
// file. Setting a name again in the same chunk moves it.
ChunkWriter& ChunkWriter::Label(const std::string& label)
{
    m_Labels[label] = m_Bytes.size();
    return *this;
}

// Writes the count, one offset per entry and then the entries in order. A null entry gets offset 0
// and no record, which keeps the indexes of those after it.
ChunkWriter& ChunkWriter::Table(const std::vector<std::function<void(ChunkWriter&)>>& entries)
{
    // The counter is shared by all writers of one Build, so tables in different chunks, and tables
    // written inside an entry of this one, get labels of their own.
    int id = (*m_Counter)++;
    U32(static_cast<uint32_t>(entries.size()));
    std::vector<std::string> labels;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        labels.push_back("__table" + std::to_string(id) + "_" + std::to_string(i));
        if (entries[i])
            Offset(labels.back());
        else
            U32(0);
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (!entries[i]) continue;
        Label(labels[i]);
        entries[i](*this);
    }
    return *this;
}

void ChunkWriter::PatchU32(size_t at, uint32_t v)
{
    if (at + 4 > m_Bytes.size()) throw std::out_of_range("PatchU32 outside the chunk");
    Put32(m_Bytes, at, v);
}

GameFileBuilder& GameFileBuilder::Header(const HeaderDesc& h)
{
    // The description is captured by value because the function runs only in Build, when the
    // caller's object may be gone. The chunk methods below that take descriptions do the same.
    return Chunk(h.chunkName,
                 [h](ChunkWriter& w)
                 {
                     size_t start = w.Size();
                     w.U8(h.flags).U8(h.version).U16(0);
                     w.String(h.gameName).String(h.configName);
                     w.I32(h.lastInstanceId).I32(h.lastTileId).I32(h.gameId);
                     w.Zeros(16); // bytes 24 to 39
                     // Older headers keep the room order at bytes 36 (count) and 40 on, over the folder's
                     // offset.
                     bool oldOrder = h.version < 8 && !h.roomOrder.empty();
                     if (oldOrder)
                         w.I32(h.roomOrder[0]);
                     else
                         w.String(h.saveFolder);
                     w.Zeros(16);
                     w.I32(h.windowWidth).I32(h.windowHeight).U32(h.windowFlags);
                     w.Zeros(24 + 4);
                     if (h.version >= 8)
                     {
                         w.I32(static_cast<int32_t>(h.roomOrder.size()));
                         for (int32_t r : h.roomOrder) w.I32(r);
                     }
                     else if (oldOrder)
                     {
                         w.PatchU32(start + 36, static_cast<uint32_t>(h.roomOrder.size()));
                         // The part written so far ends at byte 100, and PatchU32 throws past the
                         // end. 16 rooms need 40 + 16 * 4 = 104 bytes, so 4 zeros are added; 15
                         // rooms need 100 and add none. Patching starts at index 1 because the
                         // first room already stands at byte 40.
                         size_t need = start + 40 + h.roomOrder.size() * 4;
                         if (need > w.Size()) w.Zeros(need - w.Size());
                         for (size_t i = 1; i < h.roomOrder.size(); ++i)
                             w.PatchU32(start + 40 + i * 4, static_cast<uint32_t>(h.roomOrder[i]));
                     }
                 });
}

GameFileBuilder& GameFileBuilder::Options(const OptionsDesc& o)
{
    return Chunk("OPTN",
                 [o](ChunkWriter& w)
                 {
                     // Word 26 gives way to the offset of a label when one is named; some chunk of
                     // the same file must then set that label.
                     for (int i = 0; i < 35; ++i)
                     {
                         if (i == 26 && !o.loadingImageLabel.empty())
                             w.Offset(o.loadingImageLabel);
                         else
                             w.I32(o.words[i]);
                     }
                     w.U32(static_cast<uint32_t>(o.pairs.size()));
                     for (const auto& p : o.pairs)
                     {
                         // A missing name or value becomes a zero offset. An empty one still gets
                         // an entry in the string chunk, and so a real offset when strings are
                         // written.
                         if (p.first)
                             w.String(*p.first);
                         else
                             w.U32(0);
                         if (p.second)
                             w.String(*p.second);
                         else
                             w.U32(0);
                     }
                 });
}

void WriteTexturePage(ChunkWriter& w, const TexturePageDesc& d)
{
    // The label marks the record itself, so that sprite frames and backgrounds can name an item
    // from their own chunks.
    w.Label(d.label).I16(d.x).I16(d.y).I16(d.width).I16(d.height).I16(d.xOffset).I16(d.yOffset);
    w.I16(d.cropWidth).I16(d.cropHeight).I16(d.fullWidth).I16(d.fullHeight).U16(d.page);
}

std::vector<uint8_t> PackMask(const std::vector<std::string>& rows, int32_t width)
{
    // Rows are rounded up to whole bytes: width 10 gives (10 + 7) / 8 = 2.
    size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    std::vector<uint8_t> out(rowBytes * rows.size(), 0);
    // The leftmost pixel is the top bit. At x = 9 the byte is 9 / 8 = 1 and the bit 0x80 >> 1 =
    // 0x40, so a full row of 10 packs to FF C0. Characters past the width are ignored, and a short
    // row leaves its remaining bits clear.
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size() && x < static_cast<size_t>(width); ++x)
            if (rows[y][x] == '#') out[y * rowBytes + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return out;
}

void WriteSpriteEntry(ChunkWriter& w, const SpriteDesc& d)
{
    w.String(d.name).I32(d.width).I32(d.height).I32(d.left).I32(d.right).I32(d.bottom).I32(d.top);
    w.I32(d.transparent).I32(d.smooth).I32(d.preload).I32(d.bboxMode).I32(d.precise);
    w.I32(d.xOrigin).I32(d.yOrigin).I32(static_cast<int32_t>(d.frames.size()));
    for (const std::string& f : d.frames) w.Offset(f);
    // The count is that of the masks given, not of the frames, so the two can differ. The masks
    // follow one another without padding.
    w.I32(static_cast<int32_t>(d.masks.size()));
    for (const auto& m : d.masks) w.Bytes(PackMask(m, d.width));
}

void WriteBackgroundEntry(ChunkWriter& w, const BackgroundDesc& d)
{
    w.String(d.name).I32(d.transparent).I32(d.smooth).I32(d.preload).Offset(d.page);
}

void WritePathEntry(ChunkWriter& w, const PathDesc& d)
{
    w.String(d.name).I32(d.kind).I32(d.closed).I32(d.precision).I32(static_cast<int32_t>(d.points.size()));
    for (const auto& p : d.points) w.F32(p[0]).F32(p[1]).F32(p[2]);
}

void WriteTimeLineEntry(ChunkWriter& w, const TimeLineDesc& d)
{
    w.String(d.name).I32(static_cast<int32_t>(d.moments.size()));
    // The unique base keeps the event0 and action0 labels of several timelines in one file apart.
    const std::string base = w.UniqueLabel("tmln") + ".";
    for (size_t i = 0; i < d.moments.size(); ++i)
        w.I32(d.moments[i].time).Offset(base + "event" + std::to_string(i));
    for (size_t i = 0; i < d.moments.size(); ++i)
    {
        const std::string n = std::to_string(i);
        // Event record: the action data's offset is its second word.
        w.Label(base + "event" + n).U32(0).Offset(base + "action" + n);
        // Action data: the precompiled entry at byte 32, the code text's offset at byte 60.
        w.Label(base + "action" + n)
            .Zeros(32)
            .I32(d.moments[i].codeIndex)
            .Zeros(24)
            .String(d.moments[i].code);
    }
}

void WriteObjectEntry(ChunkWriter& w, const ObjectDesc& d, uint8_t version)
{
    w.String(d.name).I32(d.sprite).I32(d.visible).I32(d.solid).I32(d.depth).I32(d.persistent).I32(d.parent);
    w.I32(d.mask);
    if (version > 5)
    {
        w.I32(d.physics).I32(d.sensor).I32(d.shape).F32(d.density).F32(d.restitution).I32(d.group);
        w.F32(d.linearDamping).F32(d.angularDamping).I32(static_cast<int32_t>(d.points.size()));
        for (const auto& p : d.points) w.F32(p[0]).F32(p[1]);
    }
    std::vector<std::function<void(ChunkWriter&)>> types;
    // One list is written per event type, even an empty one: the position in the outer table is
    // the type, so leaving one out would shift the rest. Events keep their given order within a
    // type, and one whose type is not below eventTypes is not written.
    for (int32_t t = 0; t < d.eventTypes; ++t)
    {
        std::vector<ObjectEventDesc> mine;
        for (const ObjectEventDesc& e : d.events)
            if (e.type == t) mine.push_back(e);
        types.push_back(
            [mine](ChunkWriter& list)
            {
                std::vector<std::function<void(ChunkWriter&)>> entries;
                for (const ObjectEventDesc& e : mine)
                    entries.push_back(
                        [e](ChunkWriter& r)
                        {
                            // The action data follows its record.
                            static int s_Actions = 0;
                            // The counter runs on across objects and builds, so no two records
                            // share a label. With the label set right behind the offset, the
                            // offset points at the byte just after itself.
                            std::string label = "__objt_action" + std::to_string(s_Actions++);
                            r.I32(e.subtype).Offset(label).Label(label);
                            // The code index lands at byte 32 and the text's offset at byte 32 + 4
                            // + 24 = 60, as in a timeline's action data.
                            r.Zeros(32).I32(e.codeIndex).Zeros(24).String(e.text).Zeros(4);
                        });
                list.Table(entries);
            });
    }
    w.Table(types);
}

namespace
{
// One word serves both forms: the text's offset when a text is set, the code entry's index
// otherwise.
void WriteRoomCode(ChunkWriter& w, const RoomCode& c)
{
    if (c.text)
        w.String(*c.text);
    else
        w.I32(c.index);
}

// {count, offsets} under label, then every record.
template <typename R>
void WriteRoomList(ChunkWriter& w, const std::string& label, const std::vector<R>& records,
                   const std::function<void(ChunkWriter&, const R&)>& write)
{
    w.Label(label).U32(static_cast<uint32_t>(records.size()));
    std::vector<std::string> labels;
    for (size_t i = 0; i < records.size(); ++i)
    {
        labels.push_back(w.UniqueLabel("roomrecord"));
        w.Offset(labels.back());
    }
    for (size_t i = 0; i < records.size(); ++i)
    {
        w.Label(labels[i]);
        write(w, records[i]);
    }
}
} // namespace

void WriteRoomEntry(ChunkWriter& w, const RoomDesc& d)
{
    // The labels stand for backgrounds, views, instances and tiles, in that order. Their offsets
    // go into the fixed part in the same order, so a change here must match the WriteRoomList
    // calls further down.
    std::string lists[4];
    for (std::string& l : lists) l = w.UniqueLabel("roomlist");
    w.String(d.name);
    if (d.caption)
        w.String(*d.caption);
    else
        w.U32(0);
    w.I32(d.width).I32(d.height).I32(d.speed).I32(d.persistent).I32(d.colour).I32(d.showColour);
    WriteRoomCode(w, d.code);
    w.I32(d.viewsEnabled);
    for (const std::string& l : lists) w.Offset(l);
    w.I32(d.physics).Zeros(16).F32(d.gravityX).F32(d.gravityY).F32(d.pixelsToMetres);
    WriteRoomList<RoomBackgroundDesc>(w, lists[0], d.backgrounds,
                                      [](ChunkWriter& e, const RoomBackgroundDesc& b)
                                      {
                                          e.I32(b.visible).I32(b.foreground).I32(b.index).I32(b.x).I32(b.y);
                                          e.I32(b.htiled).I32(b.vtiled).I32(b.hspeed).I32(b.vspeed).I32(
                                              b.stretch);
                                      });
    WriteRoomList<RoomViewDesc>(w, lists[1], d.views,
                                [](ChunkWriter& e, const RoomViewDesc& v)
                                {
                                    e.I32(v.visible).I32(v.xview).I32(v.yview).I32(v.wview).I32(v.hview);
                                    e.I32(v.xport).I32(v.yport).I32(v.wport).I32(v.hport);
                                    e.I32(v.hborder).I32(v.vborder).I32(v.hspeed).I32(v.vspeed).I32(v.object);
                                });
    WriteRoomList<RoomInstanceDesc>(w, lists[2], d.instances,
                                    [](ChunkWriter& e, const RoomInstanceDesc& i)
                                    {
                                        e.I32(i.x).I32(i.y).I32(i.object).I32(i.id);
                                        WriteRoomCode(e, i.code);
                                        e.F32(i.xscale).F32(i.yscale).U32(i.colour).F32(i.angle);
                                    });
    WriteRoomList<RoomTileDesc>(w, lists[3], d.tiles,
                                [](ChunkWriter& e, const RoomTileDesc& t)
                                {
                                    e.I32(t.x).I32(t.y).I32(t.background).I32(t.left).I32(t.top).I32(t.width);
                                    e.I32(t.height).I32(t.depth).I32(t.id).F32(t.xscale).F32(t.yscale).U32(
                                        t.colour);
                                });
}

namespace
{
// Each function holds its own copy of the item. A missing item becomes a null function, for which
// Table writes offset 0, so an item's position in the vector stays its index in the file.
template <typename D>
std::vector<std::function<void(ChunkWriter&)>> Entries(const std::vector<std::optional<D>>& items,
                                                       void (*write)(ChunkWriter&, const D&))
{
    std::vector<std::function<void(ChunkWriter&)>> out;
    for (const auto& d : items)
    {
        if (d)
            out.push_back([d, write](ChunkWriter& w) { write(w, *d); });
        else
            out.push_back(nullptr);
    }
    return out;
}
} // namespace

GameFileBuilder& GameFileBuilder::TexturePages(const std::vector<TexturePageDesc>& pages)
{
    std::vector<std::optional<TexturePageDesc>> items(pages.begin(), pages.end());
    return Chunk("TPAG", [items](ChunkWriter& w) { w.Table(Entries(items, &WriteTexturePage)); });
}

GameFileBuilder& GameFileBuilder::Sprites(const std::vector<std::optional<SpriteDesc>>& sprites)
{
    return Chunk("SPRT", [sprites](ChunkWriter& w) { w.Table(Entries(sprites, &WriteSpriteEntry)); });
}

GameFileBuilder& GameFileBuilder::Backgrounds(const std::vector<std::optional<BackgroundDesc>>& backgrounds)
{
    return Chunk("BGND",
                 [backgrounds](ChunkWriter& w) { w.Table(Entries(backgrounds, &WriteBackgroundEntry)); });
}

GameFileBuilder& GameFileBuilder::Paths(const std::vector<std::optional<PathDesc>>& paths)
{
    return Chunk("PATH", [paths](ChunkWriter& w) { w.Table(Entries(paths, &WritePathEntry)); });
}

GameFileBuilder& GameFileBuilder::TimeLines(const std::vector<std::optional<TimeLineDesc>>& timeLines)
{
    return Chunk("TMLN", [timeLines](ChunkWriter& w) { w.Table(Entries(timeLines, &WriteTimeLineEntry)); });
}

GameFileBuilder& GameFileBuilder::Objects(const std::vector<std::optional<ObjectDesc>>& objects,
                                          uint8_t version)
{
    return Chunk("OBJT",
                 [objects, version](ChunkWriter& w)
                 {
                     std::vector<std::function<void(ChunkWriter&)>> entries;
                     for (const auto& d : objects)
                     {
                         if (d)
                             entries.push_back([d, version](ChunkWriter& e)
                                               { WriteObjectEntry(e, *d, version); });
                         else
                             entries.push_back(nullptr);
                     }
                     w.Table(entries);
                 });
}

GameFileBuilder& GameFileBuilder::Rooms(const std::vector<std::optional<RoomDesc>>& rooms)
{
    return Chunk("ROOM", [rooms](ChunkWriter& w) { w.Table(Entries(rooms, &WriteRoomEntry)); });
}

GameFileBuilder& GameFileBuilder::RawChunk(const std::string& name, const std::vector<uint8_t>& body)
{
    return Chunk(name, [body](ChunkWriter& w) { w.Bytes(body); });
}

GameFileBuilder& GameFileBuilder::Chunk(const std::string& name,
                                        const std::function<void(ChunkWriter&)>& write)
{
    // A chunk header is laid out, and skipped by FindChunk, as 4 name bytes and 4 length bytes; a
    // name of another length would shift all that follows.
    if (name.size() != 4) throw std::invalid_argument("a chunk name has four letters");
    m_Chunks.push_back({name, write});
    return *this;
}

// The index holds in the built file because Build starts its pool from m_Strings and only appends
// to it. Asking twice for one text gives the same index.
int32_t GameFileBuilder::StringIndex(const std::string& text)
{
    auto found = m_StringAt.find(text);
    if (found != m_StringAt.end()) return found->second;
    m_Strings.push_back(text);
    int32_t at = static_cast<int32_t>(m_Strings.size() - 1);
    m_StringAt.emplace(text, at);
    return at;
}

std::vector<uint8_t> GameFileBuilder::Build() const
{
    int counter = 0;
    std::vector<ChunkWriter> bodies;
    // Build is const and works on a copy: texts met only while chunks are written do not become
    // part of the builder.
    std::vector<std::string> pool = m_Strings;
    // The first entry of each text, so that big generated games build in linear time.
    std::unordered_map<std::string, size_t> firstAt;
    // Going backwards lets the lowest index win: for the texts a, b, a the entry of a is set to 2
    // and then to 0. An empty pool skips the loop.
    for (size_t i = pool.size(); i-- > 0;) firstAt[pool[i]] = i;
    auto poolIndex = [&](const std::string& t)
    {
        auto [it, added] = firstAt.try_emplace(t, pool.size());
        if (added) pool.push_back(t);
        return it->second;
    };
    for (const PendingChunk& c : m_Chunks)
    {
        ChunkWriter w(&counter);
        c.write(w);
        // The texts must all enter the pool now: the string chunk is laid out with its final
        // count, and the fixups at the end need an offset for each.
        for (const auto& f : w.m_Fixups)
            if (f.isString) poolIndex(f.text);
        bodies.push_back(std::move(w));
    }
    // Lay the chunks out.
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    std::map<std::string, uint32_t> labels;
    std::vector<size_t> starts;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        file.insert(file.end(), m_Chunks[i].name.begin(), m_Chunks[i].name.end());
        Append(file, static_cast<uint32_t>(bodies[i].m_Bytes.size()));
        starts.push_back(file.size());
        std::string chunkLabel = "chunk:" + m_Chunks[i].name;
        // A chunk's body can be pointed at as chunk: and its name; with two chunks of one name the
        // first keeps the label. For the writers' own labels below, the last chunk to set a name
        // wins.
        if (!labels.count(chunkLabel)) labels[chunkLabel] = static_cast<uint32_t>(file.size());
        for (const auto& l : bodies[i].m_Labels)
            labels[l.first] = static_cast<uint32_t>(file.size() + l.second);
        file.insert(file.end(), bodies[i].m_Bytes.begin(), bodies[i].m_Bytes.end());
    }
    // The string chunk: {count, offsets} then {length, bytes, 0} entries.
    std::vector<uint32_t> textAt(pool.size());
    // No string chunk is written for an empty pool or when strings are turned off; in the second
    // case string fixups become 0.
    if (m_WriteStrings && !pool.empty())
    {
        size_t chunkStart = file.size();
        file.insert(file.end(), {'S', 'T', 'R', 'G', 0, 0, 0, 0});
        size_t body = file.size();
        Append(file, static_cast<uint32_t>(pool.size()));
        size_t table = file.size();
        // Room for the offsets is made first, as each is known only when its entry is reached.
        // With no other chunk and the single text ab, the table is at 20, the length word at 24,
        // the characters at 28 and the closing 0 at 30; the file ends at 31 and the chunk's length
        // is 31 - 16 = 15.
        file.resize(file.size() + 4 * pool.size());
        for (size_t i = 0; i < pool.size(); ++i)
        {
            Put32(file, table + 4 * i, static_cast<uint32_t>(file.size()));
            Append(file, static_cast<uint32_t>(pool[i].size()));
            // String fixups point at the characters, 4 bytes past the length word that the table's
            // offset names.
            textAt[i] = static_cast<uint32_t>(file.size());
            file.insert(file.end(), pool[i].begin(), pool[i].end());
            file.push_back(0);
        }
        Put32(file, chunkStart + 4, static_cast<uint32_t>(file.size() - body));
    }
    for (size_t i = 0; i < bodies.size(); ++i)
        for (const auto& f : bodies[i].m_Fixups)
        {
            uint32_t v = 0;
            if (f.isString)
                v = m_WriteStrings ? textAt[poolIndex(f.text)] : 0;
            else
            {
                auto it = labels.find(f.label);
                if (it == labels.end()) throw std::invalid_argument("unknown label " + f.label);
                v = it->second;
            }
            Put32(file, starts[i] + f.at, v);
        }
    Put32(file, 4, static_cast<uint32_t>(file.size() - 8));
    return file;
}

bool GameFileBuilder::WriteTo(const std::string& path) const
{
    return WriteFile(path, Build());
}

// Steps from chunk to chunk by the length fields. The name must have at least four characters. On
// a miss offset and length keep their values; on a hit the length is the one in the file, not
// compared with the file's end.
bool GameFileBuilder::FindChunk(const std::vector<uint8_t>& file, const std::string& name, uint32_t* offset,
                                uint32_t* length)
{
    size_t pos = 8;
    while (pos + 8 <= file.size())
    {
        uint32_t len = 0;
        std::memcpy(&len, file.data() + pos + 4, 4);
        if (std::memcmp(file.data() + pos, name.data(), 4) == 0)
        {
            *offset = static_cast<uint32_t>(pos + 8);
            *length = len;
            return true;
        }
        pos += 8 + static_cast<size_t>(len);
    }
    return false;
}

void GameFileBuilder::SetMagic(std::vector<uint8_t>& file, const char magic[4])
{
    if (file.size() >= 4) std::memcpy(file.data(), magic, 4);
}

void GameFileBuilder::SetLengthField(std::vector<uint8_t>& file, uint32_t value)
{
    if (file.size() >= 8) Put32(file, 4, value);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, since buffered bytes may fail only when they are flushed.
    return std::fclose(f) == 0 && ok;
}
std::string PicturePages::Add(int32_t width, int32_t height,
                              const std::function<uint32_t(int32_t, int32_t)>& colour)
{
    // The item's fields are 16 bits wide, so width and height must fit an int16_t.
    auto w = static_cast<int16_t>(width), h = static_cast<int16_t>(height);
    TexturePageDesc item = TexturePageItem("", 0, 0, w, h, 0, 0, w, h);
    // Item and page share one number: each picture is a page of its own, and WriteTo writes the
    // blocks in the same order.
    item.label = "item" + std::to_string(m_Items.size());
    item.page = static_cast<uint16_t>(m_Items.size());
    std::vector<uint8_t> block = {'R', 'A', 'W', ' '};
    auto word = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i) block.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    word(static_cast<uint32_t>(width));
    word(static_cast<uint32_t>(height));
    word(0);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            // The lowest byte goes first and 0xFF closes each pixel: 0x112233 gives 33 22 11 FF.
            uint32_t bgr = colour(x, y);
            block.insert(block.end(), {static_cast<uint8_t>(bgr), static_cast<uint8_t>(bgr >> 8),
                                       static_cast<uint8_t>(bgr >> 16), 0xFF});
        }
    m_Items.push_back(item);
    m_Blocks.push_back(std::move(block));
    return item.label;
}

SpriteDesc PicturePages::Sprite(const std::string& name, int32_t xOrigin, int32_t yOrigin,
                                const std::vector<std::string>& frames) const
{
    SpriteDesc d;
    d.name = name;
    // The size comes from the item named by the first frame; the other frames are not looked at. A
    // label that Add did not return leaves the description's default size.
    for (const TexturePageDesc& item : m_Items)
        if (!frames.empty() && item.label == frames[0]) d.width = item.width, d.height = item.height;
    // The bounds are inclusive: width 10 gives right 9.
    d.right = d.width - 1;
    d.bottom = d.height - 1;
    d.precise = 0;
    d.xOrigin = xOrigin;
    d.yOrigin = yOrigin;
    d.frames = frames;
    d.masks.assign(frames.size(),
                   std::vector<std::string>(size_t(d.height), std::string(size_t(d.width), '#')));
    return d;
}

// The labels item0 and img0 start again in each PicturePages, so one file should take its pictures
// from a single one.
void PicturePages::WriteTo(GameFileBuilder& b) const
{
    b.TexturePages(m_Items);
    std::vector<std::vector<uint8_t>> blocks = m_Blocks;
    b.Chunk("TXTR",
            [blocks](ChunkWriter& w)
            {
                std::vector<std::function<void(ChunkWriter&)>> entries;
                for (size_t i = 0; i < blocks.size(); ++i)
                    entries.push_back([i](ChunkWriter& e) { e.U32(0).Offset("img" + std::to_string(i)); });
                w.Table(entries);
                for (size_t i = 0; i < blocks.size(); ++i)
                    w.Label("img" + std::to_string(i)).Bytes(blocks[i]);
            });
}

} // namespace vl_test
