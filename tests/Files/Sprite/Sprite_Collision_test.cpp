/*
 * Checks the pixel collision tests of CSprite against tiny sprites drawn as text, where each hit
 * or miss can be worked out by hand. A case pairs a sprite with a placement (position, scale,
 * angle, frame and box) and asks whether it meets another sprite, a point, a rectangle, an ellipse
 * or a line. Many cases sit exactly where rounding decides, because the tests do not all turn a
 * fractional frame position into a pixel in the same way. Sprites built without precise masks
 * count as solid throughout.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Sprite/Sprite_Class.h"
#include "SpriteFixture.h"

#include <gtest/gtest.h>

using vl_test::Frame;
using vl_test::MakeSprite;
using vl_test::Place;
using vl_test::PlaceIn;

namespace
{
// The pixels of the diagonal have x equal to y and those of the anti-diagonal have x + y = 3,
// which is odd, so laid over each other the two share no pixel.
const Frame kDiagonal = {"#...", ".#..", "..#.", "...#"};
const Frame kAntiDiagonal = {"...#", "..#.", ".#..", "#..."};
const Frame kCorners = {"#..#", "....", "....", "#..#"};
const Frame kSolid = {"####", "####", "####", "####"};
const Frame kPixel = {"#"};
const Frame kSolid2 = {"##", "##"};
// Column 2 of the bottom row is solid, column 1 beside it free.
const Frame kColumn = {"...", "...", "...", "..#"};

// Resets the game after each test, so nothing a sprite left in global state reaches the next one.
class SpriteCollision : public ::testing::Test
{
protected:
    void TearDown() override { Game_Reset(); }
};

TEST_F(SpriteCollision, InstanceAgainstInstance)
{
    // Shifted right by one, the anti-diagonal covers (4, 0), (3, 1), (2, 2) and (1, 3), and meets
    // the diagonal at (2, 2). Scaled by 2, the diagonal's second block covers 2 to 3 both ways: it
    // misses (2, 1) and (1, 2) of the unshifted one but also contains (2, 2) of the shifted one.
    auto d = MakeSprite({kDiagonal}), e = MakeSprite({kAntiDiagonal}), solid = MakeSprite({kSolid});
    auto pixel = MakeSprite({kPixel}), two = MakeSprite({kSolid2}), column = MakeSprite({kColumn});
    auto loose = MakeSprite({kDiagonal}, 0, 0, false);
    const SpriteRect turned = {-4, 0, 6, 6}; // the 45-degree square about its corner lies inside
    // Screen positions are turned back into the frame. At 45 degrees (0, 1) gives x -0.7 and (0,
    // 2) gives -1.4; cut towards zero these become column 0, a hit, and column -1, a miss. At
    // 0.00005 degrees the pixel (2, 3) comes back with x just under 2, which is cut to the free
    // column 1, while angle 0 works in integers and keeps column 2.
    struct Case
    {
        const char* what;
        const CSprite* a;
        SpritePlacement pa;
        const CSprite* b;
        SpritePlacement pb;
        bool hit;
    } cases[] = {
        {"boxes overlap, pixels never meet", d.get(), Place(*d, 0, 0), e.get(), Place(*e, 0, 0), false},
        {"one pixel to the right they cross", d.get(), Place(*d, 0, 0), e.get(), Place(*e, 1, 0), true},
        {"scaled blocks miss the anti-diagonal", d.get(), Place(*d, 0, 0, 2, 2), e.get(), Place(*e, 0, 0),
         false},
        {"scaled blocks meet it shifted", d.get(), Place(*d, 0, 0, 2, 2), e.get(), Place(*e, 1, 0), true},
        {"turned square, inside", solid.get(), PlaceIn(turned, 0, 0, 45), pixel.get(), Place(*pixel, 2, 0),
         true},
        {"turned square, -0.7 truncates to 0", solid.get(), PlaceIn(turned, 0, 0, 45), pixel.get(),
         Place(*pixel, 0, 1), true},
        {"turned square, -1.4 is outside", solid.get(), PlaceIn(turned, 0, 0, 45), pixel.get(),
         Place(*pixel, 0, 2), false},
        {"turned square, far corner", solid.get(), PlaceIn(turned, 0, 0, 45), pixel.get(),
         Place(*pixel, 5, 0), true},
        {"turned square, beyond it", solid.get(), PlaceIn(turned, 0, 0, 45), pixel.get(), Place(*pixel, 6, 0),
         false},
        {"frame position -0.5 truncates to column 0", two.get(), PlaceIn({9, 10, 13, 13}, 10, 10, 0, 2, 2),
         pixel.get(), Place(*pixel, 9, 10), true},
        {"angle 0: the integer rule", column.get(), PlaceIn({0, 0, 2, 3}, 0, 0, 0), pixel.get(),
         Place(*pixel, 2, 3), true},
        {"any other angle: the rotated rule", column.get(), PlaceIn({0, 0, 2, 3}, 0, 0, 0.00005f),
         pixel.get(), Place(*pixel, 2, 3), false},
        {"no masks: the frame is solid", loose.get(), Place(*loose, 0, 0), e.get(), Place(*e, 0, 0), true},
        {"scale 0 hits nothing", d.get(), PlaceIn({0, 0, 3, 3}, 0, 0, 0, 0, 1), e.get(), Place(*e, 0, 0),
         false},
        {"scale 0 of the other", d.get(), Place(*d, 0, 0), solid.get(), PlaceIn({0, 0, 3, 3}, 0, 0, 0, 1, 0),
         false},
    };
    // Each pair is asked both ways, since the answer must not depend on which sprite's mask is
    // walked and which is looked up.
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.a->CollisionSprite(c.pa, c.b, c.pb), c.hit) << c.what;
        EXPECT_EQ(c.b->CollisionSprite(c.pb, c.a, c.pa), c.hit) << c.what << " (the other way round)";
    }
    // A sprite that was given no frames meets nothing, whichever side of the call it stands on.
    CSprite empty;
    EXPECT_FALSE(empty.CollisionSprite(Place(empty, 0, 0), solid.get(), Place(*solid, 0, 0)));
    EXPECT_FALSE(solid->CollisionSprite(Place(*solid, 0, 0), &empty, Place(empty, 0, 0)));
}

TEST_F(SpriteCollision, FramesPickTheirMaskModuloTheCount)
{
    const Frame none = {"..", ".."};
    auto s = MakeSprite({none, kSolid2, none}), other = MakeSprite({kSolid2});
    // Only frame 1 has solid pixels. The number wraps round the count of three in both directions:
    // 4 and -2 land on frame 1, -1 on frame 2 and -3 on frame 0. A plain C++ remainder would leave
    // -2 negative.
    struct Case
    {
        int32_t frame;
        bool hit;
    } cases[] = {{0, false}, {1, true}, {2, false}, {4, true}, {-2, true}, {-1, false}, {-3, false}};
    for (const Case& c : cases)
    {
        SpritePlacement p = Place(*s, 0, 0, 1, 1, c.frame);
        // The box is set to the whole 2 x 2 frame, so the choice of mask alone decides the result.
        p.box = {0, 0, 1, 1};
        EXPECT_EQ(s->CollisionSprite(p, other.get(), Place(*other, 0, 0)), c.hit) << c.frame;
        EXPECT_EQ(s->CollisionPoint(p, 1, 1), c.hit) << c.frame;
    }
}

TEST_F(SpriteCollision, PointTests)
{
    auto column = MakeSprite({kColumn}), solid = MakeSprite({kSolid}), two = MakeSprite({kSolid2});
    auto loose = MakeSprite({kColumn}, 0, 0, false), shifted = MakeSprite({kColumn}, 2, 3);
    // A box this wide contains every point tested, so the results below come from the frame and
    // its mask.
    const SpriteRect any = {-100, -100, 100, 100};
    // Points round down where two instances cut towards zero. So -0.5 becomes column -1 and misses
    // here, though the same placement hits in the instance test. The unrotated formula also covers
    // tiny angles: 0.00005 still finds column 2, while 0.0002 is rotated, gives x just under 2 and
    // falls into the free column 1.
    struct Case
    {
        const char* what;
        const CSprite* s;
        SpritePlacement p;
        float px, py;
        bool hit;
    } cases[] = {
        {"solid pixel", column.get(), PlaceIn(any, 0, 0, 0), 2, 3, true},
        {"free pixel", column.get(), PlaceIn(any, 0, 0, 0), 1, 3, false},
        {"fractions round down", column.get(), PlaceIn(any, 0, 0, 0), 2.9f, 3.5f, true},
        {"outside the frame", column.get(), PlaceIn(any, 0, 0, 0), 3, 3, false},
        {"angle 0.00005 takes the unrotated formula", column.get(), PlaceIn(any, 0, 0, 0.00005f), 2, 3, true},
        {"angle 0.0002 takes the rotated one", column.get(), PlaceIn(any, 0, 0, 0.0002f), 2, 3, false},
        {"turned square, -0.7 rounds down to -1", solid.get(), PlaceIn(any, 0, 0, 45), 0, 1, false},
        {"turned square, inside", solid.get(), PlaceIn(any, 0, 0, 45), 2, 0, true},
        {"frame position -0.5 is column -1", two.get(), PlaceIn(any, 10, 10, 0, 2, 2), 9, 10, false},
        {"scaled, inside", two.get(), PlaceIn(any, 10, 10, 0, 2, 2), 13, 13, true},
        {"the origin moves the frame", shifted.get(), PlaceIn(any, 10, 10, 0), 10, 10, true},
        {"no masks: always", loose.get(), PlaceIn(any, 0, 0, 0), 50, 50, true},
        {"scale 0 hits nothing", column.get(), PlaceIn(any, 0, 0, 0, 0, 1), 2, 3, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.s->CollisionPoint(c.p, c.px, c.py), c.hit) << c.what;
}

TEST_F(SpriteCollision, RectangleAndEllipseTests)
{
    // The origin of these sprites is (0, 0), so at scale 2 a position is halved to find its pixel:
    // (6, 6) belongs to the solid corner (3, 3), while 2 to 5 covers only the free pixels 1 and 2.
    auto corners = MakeSprite({kCorners}), d = MakeSprite({kDiagonal}), two = MakeSprite({kSolid2});
    // In the rectangle 0 to 3 the ellipse has its centre at 1.5 and a radius of 1.5. The corners
    // lie outside it, but (1, 1) on the diagonal is well inside. When the rectangle is two pixels
    // wide, both columns lie a full radius from the centre, so no pixel is inside.
    struct Case
    {
        const char* what;
        const CSprite* s;
        SpritePlacement p;
        SpriteRect r;
        bool rect, ellipse;
    } cases[] = {
        {"the middle of the corners", corners.get(), Place(*corners, 0, 0), {1, 1, 2, 2}, false, false},
        {"reaching a corner", corners.get(), Place(*corners, 0, 0), {1, 1, 3, 3}, true, false},
        {"the whole frame", corners.get(), Place(*corners, 0, 0), {0, 0, 3, 3}, true, false},
        {"the diagonal crosses the ellipse", d.get(), Place(*d, 0, 0), {0, 0, 3, 3}, true, true},
        {"outside the box", corners.get(), Place(*corners, 0, 0), {5, 5, 9, 9}, false, false},
        {"scaled: free middle", corners.get(), Place(*corners, 0, 0, 2, 2), {2, 2, 5, 5}, false, false},
        {"scaled: solid corner", corners.get(), Place(*corners, 0, 0, 2, 2), {6, 6, 7, 7}, true, false},
        {"frame position -0.5 is column -1",
         two.get(),
         PlaceIn({9, 10, 13, 13}, 10, 10, 0, 2, 2),
         {9, 10, 9, 10},
         false,
         false},
        {"a flat ellipse has no inside", corners.get(), Place(*corners, 0, 0), {0, 0, 1, 3}, true, false},
        {"a one-pixel ellipse", d.get(), Place(*d, 0, 0), {1, 1, 1, 1}, true, false},
        {"scale 0 hits nothing",
         corners.get(),
         PlaceIn({0, 0, 3, 3}, 0, 0, 0, 1, 0),
         {0, 0, 3, 3},
         false,
         false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.s->CollisionRectangle(c.p, c.r), c.rect) << c.what;
        EXPECT_EQ(c.s->CollisionEllipse(c.p, c.r), c.ellipse) << c.what;
    }
    auto loose = MakeSprite({kCorners}, 0, 0, false);
    // The same two areas miss the masked sprite above; without masks, overlapping the box is
    // enough.
    EXPECT_TRUE(loose->CollisionRectangle(Place(*loose, 0, 0), {1, 1, 2, 2}));
    EXPECT_TRUE(loose->CollisionEllipse(Place(*loose, 0, 0), {0, 0, 1, 3}));
}

TEST_F(SpriteCollision, LineTests)
{
    auto d = MakeSprite({kDiagonal});
    SpritePlacement p = Place(*d, 0, 0);
    // A flat line is walked column by column and a steep one row by row, and the other coordinate
    // is rounded down. From (0, 1) to (3, 2) y rises by a third per column, so column 1 gives 1.33
    // and meets (1, 1).
    struct Case
    {
        int32_t x1, y1, x2, y2;
        bool hit;
    } cases[] = {
        {0, 0, 3, 3, true},                         // along the diagonal
        {0, 3, 3, 0, false},                        // across it between pixels
        {3, 0, 0, 3, false},                        // the same, given the other way
        {0, 1, 3, 2, true},                         // y 1.33 at column 1 rounds down onto (1, 1)
        {0, 1, 1, 3, false},                        // steep: x 0, 0.5, 1 on rows 1 to 3 miss
        {1, 0, 2, 3, true},                         // steep: x 1.33 on row 1
        {2, 0, 2, 3, true},                         // vertical: a rectangle
        {3, 3, 0, 3, true},                         // horizontal, end points reversed
        {3, 3, 3, 3, true},                         // one pixel
        {3, 2, 3, 2, false}, {10, 0, 20, 5, false}, // outside the box
    };
    for (const Case& c : cases)
        EXPECT_EQ(d->CollisionLine(p, c.x1, c.y1, c.x2, c.y2), c.hit)
            << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    // Scaled by 2, the diagonal is a staircase of 2 x 2 blocks.
    SpritePlacement big = Place(*d, 0, 0, 2, 2);
    // The line's first pixel (0, 1) already lies in the block that covers 0 to 1 both ways.
    EXPECT_TRUE(d->CollisionLine(big, 0, 1, 7, 6));
    // Here x + y stays 7, which passes between the blocks: (3, 4), for example, belongs to frame
    // pixel (1, 2), which is free.
    EXPECT_FALSE(d->CollisionLine(big, 0, 7, 7, 0));
    EXPECT_TRUE(d->CollisionLine(big, 0, 6, 7, 1)); // y 3.86 at column 3 meets the block (2-3, 2-3)
    auto loose = MakeSprite({kDiagonal}, 0, 0, false);
    // This is the line that slips between the pixels in the table above; without masks it hits.
    EXPECT_TRUE(loose->CollisionLine(Place(*loose, 0, 0), 0, 3, 3, 0));
}
} // namespace
