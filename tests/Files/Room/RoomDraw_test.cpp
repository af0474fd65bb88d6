// The room drawn on the recording device, read back from the vertices it was
// sent: instances and tiles merged by depth, draw events in place of the
// sprite, invisible instances passed over, and background layers tiled over
// the room.
#include "Files/Graphics/Graphics.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Support_File.h"
#include "Files/Trundor/Trundor.h"
#include "Files/Trundor/Trundor_GameFile.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/D3D/HostD3D.h"
#include "Host/Window/HostWindow.h"
#include "Platform/MemoryManager.h"
#include "support/ConsoleCapture.h"
#include "support/EventGame.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using vl_test::ChunkWriter;
using vl_test::EventGame;
using vl_test::ObjectDesc;
using vl_test::RoomDesc;

namespace
{
// One 4 × 4 sprite frame and one 4 × 4 background on an 8 × 8 page.
void Resources(vl_test::GameFileBuilder& b)
{
    std::vector<uint32_t> page(64, 0xFFFFFFFFu);
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(page.data(), 8, 8, &size);
    std::vector<uint8_t> image(bmp, bmp + size);
    MemoryManager::Free(bmp);
    b.TexturePages({vl_test::TexturePageItem("frame", 0, 0, 4, 4, 0, 0, 4, 4),
                    vl_test::TexturePageItem("back", 4, 4, 4, 4, 0, 0, 4, 4)});
    b.Chunk("TXTR",
            [image](ChunkWriter& w)
            {
                w.Table({[](ChunkWriter& e) { e.U32(0).Offset("img"); }});
                w.Label("img").Bytes(image);
            });
    vl_test::SpriteDesc s;
    s.name = "spr";
    s.width = 4;
    s.height = 4;
    s.frames = {"frame"};
    b.Sprites({s});
    vl_test::BackgroundDesc bg;
    bg.name = "bg";
    bg.page = "back";
    b.Backgrounds({bg});
}

ObjectDesc Drawn(const std::string& name, int32_t depth, std::vector<vl_test::ObjectEventDesc> events = {},
                 int32_t visible = 1)
{
    ObjectDesc d = vl_test::EventObject(name, std::move(events), 0, depth);
    d.sprite = 0;
    d.visible = visible;
    return d;
}

class RoomDraw : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Game_Reset();
        Variable_Init();
        Variable_Prepare();
        vl_test::UseFakeClock();
        Run_InitGlobals();
        HostWindow_ForceBackend(HOSTWINDOW_NULL);
        HostWindow_Init();
        ASSERT_TRUE(HostWindow_Create(0, 0, 64, 48, 0));
        Graphics_SetDeviceFactory([](void*, const D3D::PresentParameters& pp)
                                  { return D3D::CreateRecordingDevice(pp, true); });
        ASSERT_TRUE(GR_D3D_Init(nullptr, 64, 48, 0));
    }
    void TearDown() override
    {
        EndGame();
        Game_Reset();
        Graphics::ReleaseScreen();
        GR_D3D_Finalise();
        Graphics_SetDeviceFactory(nullptr);
        HostWindow_Quit();
        HostWindow_ForceBackend(HOSTWINDOW_NONE);
    }
    void Start(EventGame& g, const std::vector<std::optional<ObjectDesc>>& objects, const RoomDesc& room)
    {
        g.resources = Resources;
        m_Bytes = g.Build(objects, {room}, {0});
        ByteReader r(m_Bytes.data(), uint32_t(m_Bytes.size()));
        ASSERT_TRUE(ReadHeaderChunks(r) && ProcessChunks(r) && Object_Prepare());
        Run_Start();
    }
    // The left edges of the quads one room drawing sends, in the order sent.
    std::vector<int32_t> DrawnQuads()
    {
        D3D::Device* dev = Graphics_GetDevice();
        Batch_Flush(); // what the room start drew
        dev->calls.clear();
        dev->recordVertices = true;
        Room_Draw();
        Batch_Flush();
        dev->recordVertices = false;
        std::vector<int32_t> lefts;
        std::vector<float> xs;
        for (const D3D::DeviceCall& c : dev->calls)
        {
            if (c.kind != D3D::CALL_DRAWVERTEX) continue;
            float x;
            uint32_t bits = uint32_t(c.a);
            std::memcpy(&x, &bits, 4);
            xs.push_back(x);
            if (xs.size() < 6) continue;
            float left = xs[0];
            for (float v : xs) left = std::min(left, v);
            lefts.push_back(int32_t(std::lround(left + 0.25f)));
            xs.clear();
        }
        return lefts;
    }
    std::vector<uint8_t> m_Bytes;
};

TEST_F(RoomDraw, InstancesAndTilesAreDrawnBackToFrontWithDrawEventsInPlaceOfTheSprite)
{
    EventGame g;
    RoomDesc room = vl_test::EventRoom("rm", {});
    room.width = 64;
    room.height = 48;
    // Objects: 0 back at depth 10, 1 at depth 0, 2 in front at -10, 3 invisible at 0, 4 with a draw event
    // at 5.
    std::vector<std::optional<ObjectDesc>> objects = {Drawn("back", 10), Drawn("middle", 0),
                                                      Drawn("front", -10), Drawn("hidden", 0, {}, 0),
                                                      Drawn("own", 5, {g.Event(8, 0, "own draws")})};
    auto at = [](int32_t object, int32_t id, int32_t x)
    {
        vl_test::RoomInstanceDesc d = vl_test::Placed(object, id);
        d.x = x;
        d.y = 4;
        return d;
    };
    room.instances = {at(1, 100001, 8),  at(0, 100002, 2),  at(1, 100003, 14),
                      at(2, 100004, 20), at(3, 100005, 26), at(4, 100006, 32)};
    vl_test::RoomTileDesc t5, t0;
    t5.x = 40, t5.y = 30, t5.width = 4, t5.height = 4, t5.depth = 5, t5.id = 10000001;
    t0.x = 50, t0.y = 30, t0.width = 4, t0.height = 4, t0.depth = 0, t0.id = 10000002;
    room.tiles = {t0, t5};
    Start(g, objects, room);

    vl_test::ConsoleCapture c;
    std::vector<int32_t> lefts = DrawnQuads();
    // Depth 10; then 5: the instance with its event (no quad) before the tile; then 0: the later
    // instance first, both before the tile; then -10. The invisible one at 26 never shows.
    EXPECT_EQ(lefts, (std::vector<int32_t>{2, 40, 14, 8, 50, 20}));
    EXPECT_TRUE(c.Has("own draws"));
}

TEST_F(RoomDraw, ParticleSystemsAreDrawnAtTheirDepthAmongInstances)
{
    EventGame g;
    RoomDesc room = vl_test::EventRoom("rm", {});
    room.width = 64;
    room.height = 48;
    auto at = [](int32_t object, int32_t id, int32_t x)
    {
        vl_test::RoomInstanceDesc d = vl_test::Placed(object, id);
        d.x = x;
        d.y = 4;
        return d;
    };
    room.instances = {at(0, 100001, 2), at(1, 100002, 20)};
    Start(g, {Drawn("back", 10), Drawn("front", -10)}, room);
    uint32_t size = 0;
    const uint8_t* images = BuiltinImages_Table(&size);
    BuiltinImages_Set(images, size);
    Particle_InitTextures();
    // Disks 4 pixels wide, one system each: depths 100, 0, -100, and 0 but not drawn by the room.
    int32_t disk = ParticleType_Create();
    ParticleType_Shape(disk, 1);
    ParticleType_Size(disk, 0.0625f, 0.0625f, 0, 0);
    const float depths[4] = {100, 0, -100, 0};
    const float xs[4] = {52, 40, 60, 30};
    for (int32_t i = 0; i < 4; ++i)
    {
        int32_t s = ParticleSystem_Create();
        ParticleSystem_Depth(s, depths[i]);
        ParticleSystem_AutomaticDraw(s, i != 3);
        Particles_Create(s, xs[i], 20, disk, 1);
    }
    // Left edges: the system at 100, the instance at 10, the system at 0, the instance at -10, the
    // system at -100.
    EXPECT_EQ(DrawnQuads(), (std::vector<int32_t>{50, 2, 38, 20, 58}));
    Particle_Shutdown();
}

TEST_F(RoomDraw, BackgroundLayersTileOverTheRoomFromTheirOffset)
{
    struct Case
    {
        int32_t htiled, vtiled, x, y, foreground;
        size_t quads;
    } cases[] = {
        // The tiling starts one whole tile before the first one that shows.
        {1, 1, 0, 0, 0, 17 * 13}, // 4 × 4 over 64 × 48, from -4, -4
        {1, 1, 2, 0, 0, 18 * 13}, // columns from -6 to 62
        {1, 0, 0, 5, 0, 17},      // one row
        {0, 1, 3, -1, 0, 14},     // one column, rows from -5 to 47
        {0, 0, 10, 10, 1, 1},     // a foreground layer drawn once
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.htiled << k.vtiled << " at " << k.x << "," << k.y);
        TearDown();
        SetUp();
        EventGame g;
        RoomDesc room = vl_test::EventRoom("rm", {});
        room.width = 64;
        room.height = 48;
        room.showColour = 1;
        vl_test::RoomBackgroundDesc layer;
        layer.visible = 1;
        layer.foreground = k.foreground;
        layer.index = 0;
        layer.x = k.x;
        layer.y = k.y;
        layer.htiled = k.htiled;
        layer.vtiled = k.vtiled;
        vl_test::RoomBackgroundDesc hidden = layer;
        hidden.visible = 0;
        room.backgrounds = {layer, hidden};
        Start(g, {vl_test::EventObject("obj", {})}, room);
        EXPECT_EQ(DrawnQuads().size(), k.quads);
    }
}
TEST_F(RoomDraw, ViewsFollowTheirTargetWithinBordersRoomAndSpeed)
{
    struct Case
    {
        int32_t roomWidth, wview, hborder, hspeed, targetX, xview;
    } cases[] = {
        {1280, 640, 320, -1, 700, 380}, // wide borders centre the view
        {1280, 640, 32, -1, 600, 0},    // inside the borders the view stays
        {1280, 640, 32, -1, 620, 12},   // past the right border it moves just enough
        {640, 800, 32, -1, 100, -160},  // wider than the room: kept to the room's right edge
        {1280, 640, 320, 4, 700, 4},    // a speed limit trails the target
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << "target " << k.targetX << " view " << k.wview);
        TearDown();
        SetUp();
        EventGame g;
        RoomDesc room = vl_test::EventRoom("rm", {vl_test::Placed(1, 100001)});
        room.width = k.roomWidth;
        room.viewsEnabled = 1;
        vl_test::RoomViewDesc v;
        v.visible = 1, v.wview = k.wview, v.hborder = k.hborder, v.hspeed = k.hspeed;
        v.object = 0; // followed through its child, object 1
        room.views = {v};
        ObjectDesc parent = vl_test::EventObject("parent", {}), child = vl_test::EventObject("child", {});
        child.parent = 0;
        Start(g, {parent, child}, room);
        CurrentRoom->views[0]->xview = 0;
        CInstance* target = CurrentRoom->active.first;
        ASSERT_TRUE(target);
        target->x = float(k.targetX);
        target->y = 200;
        Room_UpdateViews();
        EXPECT_EQ(CurrentRoom->views[0]->xview, k.xview);
    }
}
TEST_F(RoomDraw, EachVisibleViewDrawsTheRoomItShowsAndCullsWhatLiesOutside)
{
    EventGame g;
    vl_test::RoomInstanceDesc near = vl_test::Placed(0, 100001), far = vl_test::Placed(0, 100002);
    near.x = 10, near.y = 10;
    far.x = 400, far.y = 300;
    RoomDesc room = vl_test::EventRoom("rm", {near, far});
    room.viewsEnabled = 1;
    vl_test::RoomViewDesc left, right, hidden;
    left.visible = 1, left.wview = 64, left.hview = 48, left.wport = 32, left.hport = 48;
    right = left;
    right.xport = 32;
    right.xview = 380, right.yview = 280;
    hidden = left;
    hidden.visible = 0;
    room.views = {left, right, hidden};
    Start(g, {Drawn("obj", 0)}, room);
    // The first view shows only the near instance, the second only the far one.
    EXPECT_EQ(DrawnQuads(), (std::vector<int32_t>{10, 400}));
    EXPECT_EQ(Run_CurrentView, 0);
}
} // namespace
