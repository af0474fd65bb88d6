#include "support/GameFileBuilder.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vl_test
{
namespace
{
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

template <typename T> void Append(std::vector<uint8_t>& b, T v)
{
    size_t at = b.size();
    b.resize(at + sizeof(T));
    std::memcpy(b.data() + at, &v, sizeof(T));
}
} // namespace

ChunkWriter& ChunkWriter::U8(uint8_t v) { return Append(m_Bytes, v), *this; }
ChunkWriter& ChunkWriter::U16(uint16_t v) { return Append(m_Bytes, v), *this; }
ChunkWriter& ChunkWriter::I16(int16_t v) { return Append(m_Bytes, v), *this; }
ChunkWriter& ChunkWriter::U32(uint32_t v) { return Append(m_Bytes, v), *this; }
ChunkWriter& ChunkWriter::I32(int32_t v) { return Append(m_Bytes, v), *this; }
ChunkWriter& ChunkWriter::F32(float v) { return Append(m_Bytes, v), *this; }
ChunkWriter& ChunkWriter::F64(double v) { return Append(m_Bytes, v), *this; }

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

ChunkWriter& ChunkWriter::String(const std::string& text)
{
    m_Fixups.push_back({m_Bytes.size(), "", true, text});
    return U32(0);
}

ChunkWriter& ChunkWriter::Offset(const std::string& label)
{
    m_Fixups.push_back({m_Bytes.size(), label, false, ""});
    return U32(0);
}

ChunkWriter& ChunkWriter::Label(const std::string& label)
{
    m_Labels[label] = m_Bytes.size();
    return *this;
}

ChunkWriter& ChunkWriter::Table(const std::vector<std::function<void(ChunkWriter&)>>& entries)
{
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
    return Chunk(h.chunkName, [h](ChunkWriter& w) {
        size_t start = w.Size();
        w.U8(h.flags).U8(h.version).U16(0);
        w.String(h.gameName).String(h.configName);
        w.I32(h.lastInstanceId).I32(h.lastTileId).I32(h.gameId);
        w.Zeros(16); // bytes 24 to 39
        // Older headers keep the room order at bytes 36 (count) and 40 on, over the folder's offset.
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
            size_t need = start + 40 + h.roomOrder.size() * 4;
            if (need > w.Size()) w.Zeros(need - w.Size());
            for (size_t i = 1; i < h.roomOrder.size(); ++i)
                w.PatchU32(start + 40 + i * 4, static_cast<uint32_t>(h.roomOrder[i]));
        }
    });
}

GameFileBuilder& GameFileBuilder::Options(const OptionsDesc& o)
{
    return Chunk("OPTN", [o](ChunkWriter& w) {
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

GameFileBuilder& GameFileBuilder::RawChunk(const std::string& name, const std::vector<uint8_t>& body)
{
    return Chunk(name, [body](ChunkWriter& w) { w.Bytes(body); });
}

GameFileBuilder& GameFileBuilder::Chunk(const std::string& name, const std::function<void(ChunkWriter&)>& write)
{
    if (name.size() != 4) throw std::invalid_argument("a chunk name has four letters");
    m_Chunks.push_back({name, write});
    return *this;
}

int32_t GameFileBuilder::StringIndex(const std::string& text)
{
    for (size_t i = 0; i < m_Strings.size(); ++i)
        if (m_Strings[i] == text) return static_cast<int32_t>(i);
    m_Strings.push_back(text);
    return static_cast<int32_t>(m_Strings.size() - 1);
}

std::vector<uint8_t> GameFileBuilder::Build() const
{
    int counter = 0;
    std::vector<ChunkWriter> bodies;
    std::vector<std::string> pool = m_Strings;
    auto poolIndex = [&](const std::string& t) {
        for (size_t i = 0; i < pool.size(); ++i)
            if (pool[i] == t) return i;
        pool.push_back(t);
        return pool.size() - 1;
    };
    for (const PendingChunk& c : m_Chunks)
    {
        ChunkWriter w(&counter);
        c.write(w);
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
        if (!labels.count(chunkLabel)) labels[chunkLabel] = static_cast<uint32_t>(file.size());
        for (const auto& l : bodies[i].m_Labels) labels[l.first] = static_cast<uint32_t>(file.size() + l.second);
        file.insert(file.end(), bodies[i].m_Bytes.begin(), bodies[i].m_Bytes.end());
    }
    // The string chunk: {count, offsets} then {length, bytes, 0} entries.
    std::vector<uint32_t> textAt(pool.size());
    if (m_WriteStrings && !pool.empty())
    {
        size_t chunkStart = file.size();
        file.insert(file.end(), {'S', 'T', 'R', 'G', 0, 0, 0, 0});
        size_t body = file.size();
        Append(file, static_cast<uint32_t>(pool.size()));
        size_t table = file.size();
        file.resize(file.size() + 4 * pool.size());
        for (size_t i = 0; i < pool.size(); ++i)
        {
            Put32(file, table + 4 * i, static_cast<uint32_t>(file.size()));
            Append(file, static_cast<uint32_t>(pool[i].size()));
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

bool GameFileBuilder::WriteTo(const std::string& path) const { return WriteFile(path, Build()); }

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
    return std::fclose(f) == 0 && ok;
}
} // namespace vl_test
