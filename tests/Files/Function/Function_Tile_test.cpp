// The tile functions on a running room without a device, and the answers of
// every sprite, background, tile and surface function to ids that name nothing.
#include "Files/Background/Background_Main.h"
#include "Files/Function/FunctionFixture.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_World.h"

#include <memory>

namespace
{
// Gives each test a fresh, empty room as the current one, a known starting tile id and one
// background at index 0. The tile functions find their tiles through CurrentRoom, so a test can
// take the room away by clearing that pointer.
class TileFunctions : public vl_test::FunctionTest
{
protected:
    // Owns the room; CurrentRoom only borrows it.
    std::unique_ptr<CRoom> room;
    void SetUp() override
    {
        FunctionTest::SetUp();
        Function_Graphics_II_Init();
        room = std::make_unique<CRoom>();
        CurrentRoom = room.get();
        // The counter is raised before an id is handed out, so the first tile of every test is
        // 10000001.
        Tile_LastId = 10000000;
        // The tiles below name background 0, so another index would make them meaningless. A fatal
        // failure in SetUp keeps the test body from running.
        ASSERT_EQ(Background_Create(), 0);
    }
    void TearDown() override
    {
        // Cleared before the room is destroyed, so that the global never points to a dead room.
        CurrentRoom = nullptr;
        room.reset();
        FunctionTest::TearDown();
    }
    // A 16 × 16 tile of background 0 at (x, y).
    double Add(double x, double y, double depth) { return Real("tile_add", {0, 0, 0, 16, 16, x, y, depth}); }
};

TEST_F(TileFunctions, AnAddedTileAnswersWhatItWasGivenAndTakesItsChanges)
{
    // The arguments are background, left, top, width, height, x, y and depth. The source corner is
    // rounded to integers, 1.4 to 1 and 2.6 to 3, but the position keeps its fraction.
    double id = Real("tile_add", {0, 1.4, 2.6, 16, 8, 10.1, 20, 5});
    EXPECT_EQ(id, 10000001);
    EXPECT_EQ(LastError(), "");
    EXPECT_FLOAT_EQ(float(Real("tile_get_x", {id})), 10.1f) << "x is kept in single precision";
    // The exact comparison is with the float widened back to double, about 10.1000004, which is
    // not equal to the double 10.1.
    EXPECT_EQ(Real("tile_get_x", {id}), double(10.1f));
    EXPECT_EQ(Real("tile_get_left", {id}), 1);
    EXPECT_EQ(Real("tile_get_top", {id}), 3);
    EXPECT_EQ(Real("tile_get_width", {id}), 16);
    EXPECT_EQ(Real("tile_get_height", {id}), 8);
    EXPECT_EQ(Real("tile_get_depth", {id}), 5);
    // Scale, blend, alpha and visibility aren't arguments of tile_add; these are the values a new
    // tile starts with.
    EXPECT_EQ(Real("tile_get_xscale", {id}), 1);
    EXPECT_EQ(Real("tile_get_blend", {id}), 0xFFFFFF);
    EXPECT_EQ(Real("tile_get_alpha", {id}), 1);
    EXPECT_EQ(Real("tile_get_visible", {id}), 1);
    EXPECT_EQ(Real("tile_get_background", {id}), 0);

    Real("tile_set_position", {id, 3, 4});
    Real("tile_set_region", {id, 2.5, 3.5, 4, 5});
    // A negative scale keeps its sign.
    Real("tile_set_scale", {id, 2, -1});
    Real("tile_set_blend", {id, 255.4});
    Real("tile_set_alpha", {id, 0.25});
    Real("tile_set_visible", {id, 0.49});
    Real("tile_set_background", {id, 7}); // not checked
    EXPECT_EQ(Real("tile_get_x", {id}), 3);
    EXPECT_EQ(Real("tile_get_y", {id}), 4);
    EXPECT_EQ(Real("tile_get_left", {id}), 2) << "ties go to the even integer";
    EXPECT_EQ(Real("tile_get_top", {id}), 4);
    EXPECT_EQ(Real("tile_get_xscale", {id}), 2);
    EXPECT_EQ(Real("tile_get_yscale", {id}), -1);
    EXPECT_EQ(Real("tile_get_blend", {id}), 255);
    EXPECT_EQ(Real("tile_get_alpha", {id}), 0.25);
    EXPECT_EQ(Real("tile_get_visible", {id}), 0) << "0.49 is false";
    EXPECT_EQ(Real("tile_get_background", {id}), 7);
    // Exactly 0.5 is true. Rounding ties to even, as the region does, would have given 0 here.
    Real("tile_set_visible", {id, 0.5});
    EXPECT_EQ(Real("tile_get_visible", {id}), 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(TileFunctions, FindingAndDeletingByPointAndById)
{
    // The back tile covers 0 to 16 on both axes and the front one 8 to 24, so (12, 12) lies in
    // both and only the last argument of tile_find decides between them.
    double back = Add(0, 0, 10);
    double front = Add(8, 8, -10);
    EXPECT_EQ(Real("tile_find", {4, 4, 0}), back);
    EXPECT_EQ(Real("tile_find", {12, 12, 1}), front) << "foreground asks for negative depths";
    EXPECT_EQ(Real("tile_find", {12, 12, 0}), back);
    EXPECT_EQ(Real("tile_find", {16, 4, 0}), -1) << "the far edge is outside";
    EXPECT_EQ(Real("tile_find", {40, 40, 0}), -1);
    // The layer version takes the depth first and then the point. (20, 20) is inside the front
    // tile but beyond the back one, so depth 10 finds nothing.
    EXPECT_EQ(Real("tile_layer_find", {-10, 20, 20}), front);
    EXPECT_EQ(Real("tile_layer_find", {10, 20, 20}), -1);

    EXPECT_EQ(Real("tile_exists", {back}), 1);
    Real("tile_delete", {back});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Real("tile_exists", {back}), 0);
    EXPECT_EQ(Real("tile_exists", {front}), 1);
    // Deleting the same id again is reported, whereas tile_exists merely answered 0.
    Real("tile_delete", {back});
    EXPECT_EQ(LastError(), "Tile does not exist.");

    Real("tile_delete_at", {23, 23, 1}); // far edges count for deleting at a point
    EXPECT_EQ(Real("tile_exists", {front}), 0);
    // Read from the room itself, to show that the tiles have left its list and aren't just hidden
    // from the lookups.
    EXPECT_EQ(room->tile_count, 0);
}

TEST_F(TileFunctions, LayersAreHandledByDepthAsTheTilesKeepIt)
{
    // Two tiles share depth 0.1 and the third, at depth 3, shows that the layer calls leave other
    // layers alone.
    double a = Add(0, 0, 0.1);
    double b = Add(32, 0, 0.1);
    double c = Add(64, 0, 3);
    // The double 0.1 differs from the float 0.1 widened to double, so a comparison without
    // converting the argument first would match no tile.
    Real("tile_layer_hide", {0.1}); // 0.1 in single precision, as the tiles hold it
    EXPECT_EQ(Real("tile_get_visible", {a}), 0);
    EXPECT_EQ(Real("tile_get_visible", {b}), 0);
    EXPECT_EQ(Real("tile_get_visible", {c}), 1);
    Real("tile_layer_show", {0.1});
    EXPECT_EQ(Real("tile_get_visible", {a}), 1);

    // Shifting is relative: b moves from x 32 to 37 and a from y 0 to -2.
    Real("tile_layer_shift", {0.1, 5, -2});
    EXPECT_EQ(Real("tile_get_x", {b}), 37);
    EXPECT_EQ(Real("tile_get_y", {a}), -2);
    EXPECT_EQ(Real("tile_get_x", {c}), 64);

    // This moves a and b to depth 3, where c already is, so the deletions below work on a layer of
    // three tiles.
    Real("tile_layer_depth", {0.1, 3});
    EXPECT_EQ(Real("tile_get_depth", {a}), 3);
    // After the shift b covers x 37 to 53 and y -2 to 14, so (40, 5) hits it. a ends at x 21 and c
    // starts at 64, and both stay.
    Real("tile_layer_delete_at", {3, 40, 5});
    EXPECT_EQ(Real("tile_exists", {b}), 0);
    EXPECT_EQ(Real("tile_exists", {a}), 1);
    // Removes a and c together, which empties the room.
    Real("tile_layer_delete", {3});
    EXPECT_EQ(room->tile_count, 0);
}

TEST_F(TileFunctions, ANewDepthLeavesTheListOrderToTheNextDraw)
{
    double first = Add(0, 0, 10);
    double second = Add(0, 0, 20);
    // The second tile now has the smaller depth, but it isn't moved in the list at this point.
    Real("tile_set_depth", {second, 5});
    // Fatal, because the next lines index the tile array directly.
    ASSERT_EQ(room->tile_count, 2);
    EXPECT_EQ(room->tiles[0].id, first);
    EXPECT_EQ(room->tiles[1].id, second);
    EXPECT_EQ(Real("tile_get_depth", {second}), 5);
    // Both tiles cover (1, 1), and the answer is still the first one in the list despite the new
    // depth of the second.
    EXPECT_EQ(Real("tile_find", {1, 1, 0}), first);
}

TEST_F(TileFunctions, NoRoomMeansNoTiles)
{
    double id = Add(0, 0, 0);
    // Only the global is cleared. The room and its tile live on in the fixture, which is what lets
    // the last check find the tile again.
    CurrentRoom = nullptr;
    EXPECT_EQ(Add(0, 0, 0), -1);
    EXPECT_EQ(Real("tile_exists", {id}), 0);
    EXPECT_EQ(Real("tile_find", {1, 1, 0}), -1);
    EXPECT_EQ(Real("tile_get_x", {id}), 0);
    EXPECT_EQ(LastError(), "Tile does not exist.");
    // Neither call has an answer to check; they must return without using the null room.
    Real("tile_layer_delete", {0});
    Real("tile_delete_at", {1, 1, 0});
    // The tile survived the deletions above, since without a current room they had nothing to act
    // on.
    CurrentRoom = room.get();
    EXPECT_EQ(Real("tile_exists", {id}), 1);
}

// Every id that names nothing: the function answers its failure value after its report.
TEST_F(TileFunctions, IdsThatNameNothingAnswerTheFailureValue)
{
    // This is tile 10000001, so tile + 1 names nothing until the tile_add row with no arguments
    // creates 10000002. The rows using tile + 1 must therefore stay above that row. The refused
    // tile_add just before it uses up no id.
    double tile = Add(0, 0, 0);
    // One call with the number it must answer and the report it must leave; an empty error means
    // the function fails silently.
    struct Case
    {
        const char* name;
        std::initializer_list<vl_test::Arg> args;
        double answer;
        const char* error;
    };
    // Drawing a missing background has its own wording, different from the "Background does not
    // exist." that tile_add reports.
    const char* noSprite = "Trying to draw non-existing sprite.";
    const char* noBack = "Trying to draw non-existing background.";
    const char* noSurface = "Trying to use non-existing surface.";
    const char* noTile = "Tile does not exist.";
    // No sprite or surface exists, so even id 0 fails for those, while the background rows use 1
    // and -1 because background 0 is real. 1e12 is beyond the 32-bit range and must not turn into
    // a valid index. The size and texture queries of surfaces answer -1 without a report, unlike
    // the drawing functions.
    const Case cases[] = {
        {"draw_self", {}, 0, noSprite},
        {"draw_sprite", {0, 0, 0, 0}, 0, noSprite},
        {"draw_sprite", {-1, 0, 0, 0}, 0, noSprite},
        {"draw_sprite_ext", {1e12, 0, 0, 0, 1, 1, 0, 0, 1}, 0, noSprite},
        {"draw_sprite_pos", {3, 0, 0, 0, 1, 0, 1, 1, 0, 1, 1}, 0, noSprite},
        {"draw_sprite_stretched", {3, 0, 0, 0, 8, 8}, 0, noSprite},
        {"draw_sprite_stretched_ext", {3, 0, 0, 0, 8, 8, 0, 1}, 0, noSprite},
        {"draw_sprite_part", {3, 0, 0, 0, 1, 1, 0, 0}, 0, noSprite},
        {"draw_sprite_part_ext", {3, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1}, 0, noSprite},
        {"draw_sprite_general", {3}, 0, noSprite},
        {"draw_sprite_tiled", {3, 0, 0, 0}, 0, noSprite},
        {"draw_sprite_tiled_ext", {3, 0, 0, 0, 1, 1, 0, 1}, 0, noSprite},
        {"draw_background", {1, 0, 0}, 0, noBack},
        {"draw_background", {-1, 0, 0}, 0, noBack},
        {"draw_background_ext", {1, 0, 0, 1, 1, 0, 0, 1}, 0, noBack},
        {"draw_background_stretched", {1, 0, 0, 4, 4}, 0, noBack},
        {"draw_background_stretched_ext", {1, 0, 0, 4, 4, 0, 1}, 0, noBack},
        {"draw_background_part", {1, 0, 0, 1, 1, 0, 0}, 0, noBack},
        {"draw_background_part_ext", {1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1}, 0, noBack},
        {"draw_background_general", {1}, 0, noBack},
        {"draw_background_tiled", {1, 0, 0}, 0, noBack},
        {"draw_background_tiled_ext", {1, 0, 0, 1, 1, 0, 1}, 0, noBack},
        {"tile_get_x", {tile + 1}, 0, noTile},
        {"tile_get_y", {tile + 1}, 0, noTile},
        {"tile_get_left", {tile + 1}, 0, noTile},
        {"tile_get_visible", {-1}, 0, noTile},
        {"tile_get_background", {tile + 1}, 0, noTile},
        {"tile_set_position", {tile + 1, 1, 1}, 0, noTile},
        {"tile_set_depth", {tile + 1, 1}, 0, noTile},
        {"tile_set_region", {tile + 1}, 0, noTile},
        {"tile_delete", {tile + 1}, 0, noTile},
        {"tile_exists", {tile + 1}, 0, ""},
        {"tile_add", {1, 0, 0, 16, 16, 0, 0, 0}, -1, "Background does not exist."},
        {"tile_add", {}, 10000002, ""}, // background 0 exists: a tile of nothing at (0, 0)
        {"surface_exists", {0}, 0, ""},
        {"surface_get_width", {0}, -1, ""},
        {"surface_get_height", {-1}, -1, ""},
        {"surface_get_texture", {5}, -1, ""},
        {"surface_create", {16, 16}, -1, ""}, // no device
        {"surface_create", {0, 16}, -1, ""},
        {"surface_set_target", {0}, 0, ""},
        {"surface_reset_target", {}, 0, ""},
        {"surface_free", {0}, 0, ""},
        {"surface_getpixel", {0, 0, 0}, 0, ""},
        {"draw_surface", {0, 0, 0}, 0, noSurface},
        {"draw_surface_ext", {0, 0, 0, 1, 1, 0, 0, 1}, 0, noSurface},
        {"draw_surface_stretched", {0, 0, 0, 4, 4}, 0, noSurface},
        {"draw_surface_stretched_ext", {0, 0, 0, 4, 4, 0, 1}, 0, noSurface},
        {"draw_surface_part", {0, 0, 0, 1, 1, 0, 0}, 0, noSurface},
        {"draw_surface_part_ext", {0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1}, 0, noSurface},
        {"draw_surface_general", {0}, 0, noSurface},
        {"draw_surface_tiled", {0, 0, 0}, 0, noSurface},
        {"draw_surface_tiled_ext", {0, 0, 0, 1, 1, 0, 1}, 0, noSurface},
        {"surface_save", {0, "a.bmp"}, 0, noSurface},
        {"surface_save_part", {0, "a.bmp", 0, 0, 4, 4}, 0, noSurface},
        {"surface_copy", {0, 0, 0, 1}, 0, noSurface},
        {"surface_copy_part", {0, 0, 0, 1, 0, 0, 4, 4}, 0, noSurface},
    };
    // The rows share one room and run in order, and the report is read after each call so that it
    // is matched with its own row.
    for (const Case& c : cases)
    {
        vl_test::Out out = Call(c.name, c.args);
        // The kind is checked as well, since comparing only the number would not notice an answer
        // of another type.
        EXPECT_EQ(out.kind, VALUE_REAL) << c.name;
        EXPECT_EQ(out.real, c.answer) << c.name;
        EXPECT_EQ(LastError(), c.error) << c.name;
    }
}

// Bytecode may pass fewer arguments than a function is registered with.
TEST_F(TileFunctions, EveryFunctionCopesWithNoArguments)
{
    // The names are listed by hand, so a newly registered function is covered only after it is
    // added here.
    const char* names[] = {"draw_self",
                           "draw_sprite",
                           "draw_sprite_ext",
                           "draw_sprite_pos",
                           "draw_sprite_stretched",
                           "draw_sprite_stretched_ext",
                           "draw_sprite_part",
                           "draw_sprite_part_ext",
                           "draw_sprite_general",
                           "draw_sprite_tiled",
                           "draw_sprite_tiled_ext",
                           "draw_background",
                           "draw_background_ext",
                           "draw_background_stretched",
                           "draw_background_stretched_ext",
                           "draw_background_part",
                           "draw_background_part_ext",
                           "draw_background_general",
                           "draw_background_tiled",
                           "draw_background_tiled_ext",
                           "tile_get_x",
                           "tile_get_y",
                           "tile_get_left",
                           "tile_get_top",
                           "tile_get_width",
                           "tile_get_height",
                           "tile_get_depth",
                           "tile_get_visible",
                           "tile_get_xscale",
                           "tile_get_yscale",
                           "tile_get_blend",
                           "tile_get_alpha",
                           "tile_get_background",
                           "tile_set_visible",
                           "tile_set_background",
                           "tile_set_region",
                           "tile_set_position",
                           "tile_set_depth",
                           "tile_set_scale",
                           "tile_set_blend",
                           "tile_set_alpha",
                           "tile_add",
                           "tile_find",
                           "tile_exists",
                           "tile_delete",
                           "tile_delete_at",
                           "tile_layer_hide",
                           "tile_layer_show",
                           "tile_layer_delete",
                           "tile_layer_shift",
                           "tile_layer_find",
                           "tile_layer_delete_at",
                           "tile_layer_depth",
                           "surface_create",
                           "surface_free",
                           "surface_exists",
                           "surface_get_width",
                           "surface_get_height",
                           "surface_get_texture",
                           "surface_set_target",
                           "surface_reset_target",
                           "draw_surface",
                           "draw_surface_ext",
                           "draw_surface_stretched",
                           "draw_surface_stretched_ext",
                           "draw_surface_part",
                           "draw_surface_part_ext",
                           "draw_surface_general",
                           "draw_surface_tiled",
                           "draw_surface_tiled_ext",
                           "surface_save",
                           "surface_save_part",
                           "surface_getpixel",
                           "surface_copy",
                           "surface_copy_part"};
    for (const char* name : names)
    {
        int32_t id = -1;
        // Fatal, because the id indexes the function table next and would still be -1 if the name
        // were unknown.
        ASSERT_TRUE(Code_Function_Find(name, &id)) << name;
        // The result starts as the number 0, so a function that writes no answer still leaves a
        // real behind.
        ScriptValue result{VALUE_REAL, nullptr, 0};
        // Calls the table entry directly with a count of 0 and null pointers. A function that read
        // an argument without looking at the count first would read through null.
        g_FunctionTable[id].function(&result, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(result.kind, VALUE_REAL) << name;
        // The report isn't compared, because the outcome differs: drawing fails on its id, while
        // tile_add succeeds with background 0.
        LastError();
    }
}
} // namespace
