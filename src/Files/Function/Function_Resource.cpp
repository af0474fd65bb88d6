// The resource functions of game code, first half: game code asks about,
// creates, replaces, copies, saves and deletes sprites, backgrounds, sounds and
// fonts while the game runs. Each checks the index and calls the table that
// owns the resource. The registrar also enters the second half
// (Function_Resource2.cpp: paths, scripts, time lines, objects and rooms).
//
// A slot that game code deleted stays deleted: replacing or assigning into it
// is refused like any other missing resource.
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Font/Font.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/TBitmap.h"
#include "Files/Option/Option.h"
#include "Files/Sound/Sound.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
// Gives each handler the signature the function table expects. The parameters are marked as
// possibly unused because some handlers, such as F_Nothing, read none of their arguments.
#define RES_FN(fn)                                                                                           \
    void fn([[maybe_unused]] ScriptValue* result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,     \
            [[maybe_unused]] ScriptValue* args)

using Bitmap = std::unique_ptr<TBitmap>;

int32_t I(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgInt(argc, args, i);
}
double R(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgReal(argc, args, i);
}
const char* T(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgText(argc, args, i);
}
bool B(int32_t argc, const ScriptValue* args, int32_t i)
{
    // This test and the fixed 0.5 limit of Above are separate rules. Handlers choose between them
    // argument by argument, so swapping one for the other can change how a fractional flag is
    // read.
    return ScriptValue_IsTrue(R(argc, args, i));
}
// Flags of the tables marked "above 0.5": exactly 0.5 is false.
bool Above(int32_t argc, const ScriptValue* args, int32_t i)
{
    return R(argc, args, i) > 0.5;
}

void Fail(const char* text)
{
    // Returns nothing, so a handler can write "return Fail(...)" to report and leave in one
    // statement. The result it set beforehand then stands as the answer.
    Code_Error_Report(text, false);
}

// ---- Queries ----

// A query of one index: the value for an existing resource, -1 for another.
template <typename Get> void Query(ScriptValue* result, bool exists, Get get)
{
    // The getter runs only when the resource exists. The macros below rely on this, because their
    // expression goes through a pointer that is null for a missing resource. A true flag becomes 1
    // and a false one 0, so -1 stays distinct from both.
    Function_SetReal(result, exists ? static_cast<double>(get()) : -1.0);
}

// The expression is pasted into a lambda that captures the local pointer, so it has to use the
// name s. The existence test comes first and Sprite_Data is called only for an index that passed
// it.
#define SPRITE_QUERY(fn, expr)                                                                               \
    RES_FN(fn)                                                                                               \
    {                                                                                                        \
        const CSprite* s = Sprite_Exists(I(argc, args, 0)) ? Sprite_Data(I(argc, args, 0)) : nullptr;        \
        Query(result, s != nullptr, [&] { return (expr); });                                                 \
    }
// For values that may be negative, -1 is ambiguous: sprite_set_offset can store an origin of -1,
// which then reads the same as a missing sprite. Game code needs sprite_exists to tell them apart.
SPRITE_QUERY(F_SpriteGetNumber, s->frameCount)
SPRITE_QUERY(F_SpriteGetWidth, s->width)
SPRITE_QUERY(F_SpriteGetHeight, s->height)
SPRITE_QUERY(F_SpriteGetXOffset, s->xOrigin)
SPRITE_QUERY(F_SpriteGetYOffset, s->yOrigin)
SPRITE_QUERY(F_SpriteGetBBoxMode, s->bboxMode)
SPRITE_QUERY(F_SpriteGetBBoxLeft, s->bboxLeft)
SPRITE_QUERY(F_SpriteGetBBoxRight, s->bboxRight)
SPRITE_QUERY(F_SpriteGetBBoxTop, s->bboxTop)
SPRITE_QUERY(F_SpriteGetBBoxBottom, s->bboxBottom)
SPRITE_QUERY(F_SpriteGetTransparent, s->transparent != 0)
SPRITE_QUERY(F_SpriteGetSmooth, s->smooth != 0)
SPRITE_QUERY(F_SpriteGetPreload, s->preload != 0)
SPRITE_QUERY(F_SpriteGetPrecise, s->precise != 0)

#define BACKGROUND_QUERY(fn, expr)                                                                           \
    RES_FN(fn)                                                                                               \
    {                                                                                                        \
        const CBackground* b =                                                                               \
            Background_Exists(I(argc, args, 0)) ? Background_Data(I(argc, args, 0)) : nullptr;               \
        Query(result, b != nullptr, [&] { return (expr); });                                                 \
    }
BACKGROUND_QUERY(F_BackgroundGetWidth, b->GetWidth())
BACKGROUND_QUERY(F_BackgroundGetHeight, b->GetHeight())
BACKGROUND_QUERY(F_BackgroundGetTransparent, b->GetTransparent())
BACKGROUND_QUERY(F_BackgroundGetSmooth, b->GetSmooth())
BACKGROUND_QUERY(F_BackgroundGetPreload, b->GetPreload())

#define SOUND_QUERY(fn, expr)                                                                                \
    RES_FN(fn)                                                                                               \
    {                                                                                                        \
        const CSound* s = Sound_Exists(I(argc, args, 0)) ? Sound_Get(I(argc, args, 0)) : nullptr;            \
        Query(result, s != nullptr, [&] { return (expr); });                                                 \
    }
SOUND_QUERY(F_SoundGetKind, s->kind)
SOUND_QUERY(F_SoundGetPreload, s->preload != 0)

#define FONT_QUERY(fn, expr)                                                                                 \
    RES_FN(fn)                                                                                               \
    {                                                                                                        \
        const CFontVL* f = Font_Exists(I(argc, args, 0)) ? Font_Data(I(argc, args, 0)) : nullptr;            \
        Query(result, f != nullptr, [&] { return (expr); });                                                 \
    }
FONT_QUERY(F_FontGetSize, f->size)
FONT_QUERY(F_FontGetBold, f->bold)
FONT_QUERY(F_FontGetItalic, f->italic)
FONT_QUERY(F_FontGetFirst, f->first)
FONT_QUERY(F_FontGetLast, f->last)

RES_FN(F_SpriteExists)
{
    Function_SetReal(result, Sprite_Exists(I(argc, args, 0)) ? 1 : 0);
}
RES_FN(F_SpriteName)
{
    // There is no existence test here, unlike in the number queries; the index goes straight to
    // Sprite_Name, which decides the answer for a missing sprite.
    ScriptValue_SetString(result, Sprite_Name(I(argc, args, 0)));
}
RES_FN(F_BackgroundExists)
{
    Function_SetReal(result, Background_Exists(I(argc, args, 0)) ? 1 : 0);
}
RES_FN(F_BackgroundName)
{
    ScriptValue_SetString(result, Background_Name(I(argc, args, 0)));
}
RES_FN(F_SoundExists)
{
    Function_SetReal(result, Sound_Exists(I(argc, args, 0)) ? 1 : 0);
}
RES_FN(F_SoundName)
{
    // Sound names go through Function_SetOwnedString, while the other resources use
    // ScriptValue_SetString. The setter has to match how Sound_GetName hands over its text, so
    // don't make this line uniform with the rest.
    Function_SetOwnedString(result, Sound_GetName(I(argc, args, 0)));
}
RES_FN(F_FontExists)
{
    Function_SetReal(result, Font_Exists(I(argc, args, 0)) ? 1 : 0);
}
RES_FN(F_FontName)
{
    ScriptValue_SetString(result, Font_Name(I(argc, args, 0)));
}
RES_FN(F_FontGetFontName)
{
    // Setting a text first means a missing font still answers with a string, not with the number
    // -1 that the other font queries give.
    ScriptValue_SetString(result, "");
    if (const CFontVL* f = Font_Exists(I(argc, args, 0)) ? Font_Data(I(argc, args, 0)) : nullptr)
        ScriptValue_SetString(result, f->faceName.c_str());
}

// ---- Placeholders ----

RES_FN(F_Nothing)
{
    // Lets calls such as the cache-size settings succeed without effect; no argument is read.
    Function_SetReal(result, 0);
}
RES_FN(F_Unsupported)
{
    // The call is noted on the console and answered with -1. It doesn't go through Fail, so no
    // script error is raised.
    g_pConsole->Output("unsupported function\n");
    Function_SetReal(result, -1);
}

// ---- Sprite settings ----

CSprite* ExistingSprite(int32_t index)
{
    // Turns an index into a pointer or null. The setters below ignore a null silently, while the
    // operations that create, merge or save report it.
    return Sprite_Exists(index) ? Sprite_Data(index) : nullptr;
}

RES_FN(F_SpriteSetOffset)
{
    Function_SetReal(result, 0);
    // The answer is 0 whether or not the sprite exists, so game code can't learn from it if the
    // setting took effect.
    if (CSprite* s = ExistingSprite(I(argc, args, 0)))
    {
        // The box and masks stay as they are.
        s->xOrigin = I(argc, args, 1);
        s->yOrigin = I(argc, args, 2);
    }
}
RES_FN(F_SpriteSetBBoxMode)
{
    Function_SetReal(result, 0);
    if (CSprite* s = ExistingSprite(I(argc, args, 0))) s->SetBBoxMode(I(argc, args, 1));
}
RES_FN(F_SpriteSetBBox)
{
    Function_SetReal(result, 0);
    if (CSprite* s = ExistingSprite(I(argc, args, 0)))
        s->SetBoundingBox(I(argc, args, 1), I(argc, args, 2), I(argc, args, 3), I(argc, args, 4));
}
RES_FN(F_SpriteSetPrecise)
{
    Function_SetReal(result, 0);
    if (CSprite* s = ExistingSprite(I(argc, args, 0))) s->SetPrecise(B(argc, args, 1));
}
RES_FN(F_SpriteSetAlphaFromSprite)
{
    Function_SetReal(result, 0);
    CSprite* s = ExistingSprite(I(argc, args, 0));
    CSprite* from = ExistingSprite(I(argc, args, 1));
    // Both sprites must exist; if either is missing, nothing changes and nothing is reported.
    if (s && from) s->SetAlphaFromSprite(from);
}
RES_FN(F_SpriteCollisionMask)
{
    Function_SetReal(result, 0);
    CSprite* s = ExistingSprite(I(argc, args, 0));
    if (!s) return Fail("Trying to save non-existing sprite bitmap.");
    // The flag is set first so that SetCollisionMask runs on a sprite already marked precise. Of
    // the nine arguments listed in the table, only the sprite index is read.
    s->precise = 1;
    s->SetCollisionMask();
}

// ---- Making sprites ----

// sprite_add reads files through Sprite_Add, which also downloads a web
// address (the sprite fills in when the answer arrives); sprite_replace reads
// files only, so a web address answers what a load that fails answers.
bool IsWebName(const char* name)
{
    return name && (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

RES_FN(F_SpriteAdd)
{
    const char* name = T(argc, args, 0);
    int32_t frames = I(argc, args, 1);
    Function_SetReal(result, -1);
    // Exactly six arguments select the short form, where the two flags it lacks are passed as
    // false and the last two numbers come from positions 4 and 5. Any other count is read as the
    // long form, with those numbers at 6 and 7.
    if (argc == 6)
        Function_SetReal(result, Sprite_Add(name, frames, false, B(argc, args, 2), Above(argc, args, 3),
                                            false, I(argc, args, 4), I(argc, args, 5)));
    else
        Function_SetReal(result,
                         Sprite_Add(name, frames, B(argc, args, 2), B(argc, args, 3), Above(argc, args, 4),
                                    Above(argc, args, 5), I(argc, args, 6), I(argc, args, 7)));
}

RES_FN(F_SpriteReplace)
{
    int32_t index = I(argc, args, 0);
    const char* name = T(argc, args, 1);
    int32_t frames = I(argc, args, 2);
    Function_SetReal(result, 0);
    // A missing sprite or a web address answers 0 without a report, unlike background_replace,
    // which reports a missing index.
    if (!Sprite_Exists(index) || IsWebName(name)) return;
    // Seven arguments select the short form. Its two absent flags are passed as true here, whereas
    // the short form of sprite_add passes false. In the long form the first two flags use the
    // engine's truth test and the last two the 0.5 limit.
    bool ok = argc == 7 ? Sprite_Replace(index, name, frames, true, Above(argc, args, 3),
                                         Above(argc, args, 4), true, I(argc, args, 5), I(argc, args, 6))
                        : Sprite_Replace(index, name, frames, B(argc, args, 3), B(argc, args, 4),
                                         Above(argc, args, 5), Above(argc, args, 6), I(argc, args, 7),
                                         I(argc, args, 8));
    Function_SetReal(result, ok ? 1 : 0);
}

// Filled by position in the handlers below, so the order of the fields matters: swapping two of
// the flags would still compile but exchange their meaning.
struct SpriteFlags
{
    bool precise, transparent, smooth, preload;
    int32_t xOrigin, yOrigin;
};

// A new sprite whose index is the answer, filled from a grab when one comes back.
void CreateFromGrab(ScriptValue* result, TBitmap* grab, const SpriteFlags& f, bool keepAlpha)
{
    // Takes ownership of the grab at once, so it is freed however the function ends. The caller
    // must not delete it.
    Bitmap bitmap(grab);
    // The sprite is created even when the grab is null. The answer is then the index of a sprite
    // with nothing filled in, not an error value.
    int32_t index = Sprite_Create();
    Function_SetReal(result, index);
    if (bitmap)
        Sprite_Data(index)->CreateFromBitmap(bitmap.get(), f.precise, f.transparent, f.smooth, f.preload,
                                             f.xOrigin, f.yOrigin, keepAlpha);
}

RES_FN(F_SpriteCreateFromScreen)
{
    auto a = [&](int32_t i) { return Above(argc, args, i); };
    // With eight arguments precise and preload are fixed to true, and the origin is at positions 6
    // and 7. Otherwise four flags are read from 4 to 7 and the origin from 8 and 9. Arguments 0 to
    // 3 select the screen area in both forms.
    SpriteFlags f = argc == 8 ? SpriteFlags{true, a(4), a(5), true, I(argc, args, 6), I(argc, args, 7)}
                              : SpriteFlags{a(4), a(5), a(6), a(7), I(argc, args, 8), I(argc, args, 9)};
    // The grab is an argument, so it is finished before CreateFromGrab makes the new sprite. The
    // final false means the alpha of a screen copy is not kept.
    CreateFromGrab(
        result,
        GR_D3D_Screen_To_Bitmap(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2), I(argc, args, 3)), f,
        false);
}

RES_FN(F_SpriteCreateFromSurface)
{
    auto a = [&](int32_t i) { return Above(argc, args, i); };
    // Argument 0 is the surface, which moves the rest up by one compared with the screen version.
    // Eleven arguments carry all four flags; otherwise precise is true but preload is false,
    // unlike in the short screen form.
    SpriteFlags f = argc == 11 ? SpriteFlags{a(5), a(6), a(7), a(8), I(argc, args, 9), I(argc, args, 10)}
                               : SpriteFlags{true, a(5), a(6), false, I(argc, args, 7), I(argc, args, 8)};
    // A surface copy keeps its alpha, hence the true at the end.
    CreateFromGrab(result,
                   GR_Surface_To_Bitmap(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2),
                                        I(argc, args, 3), I(argc, args, 4)),
                   f, true);
}

RES_FN(F_SpriteAddFromScreen)
{
    Function_SetReal(result, 0);
    CSprite* s = ExistingSprite(I(argc, args, 0));
    // The sprite is checked before the grab, so a bad index costs no screen copy.
    if (!s) return Fail("Trying to add to non-existing sprite.");
    Bitmap b(GR_D3D_Screen_To_Bitmap(I(argc, args, 1), I(argc, args, 2), I(argc, args, 3), I(argc, args, 4)));
    // Without a grab the sprite stays as it was. The bitmap is destroyed when the handler ends, so
    // AddFromBitmap must not hold on to it. The answer is 0 in every case.
    if (b) s->AddFromBitmap(b.get());
}

RES_FN(F_SpriteAddFromSurface)
{
    Function_SetReal(result, 0);
    CSprite* s = ExistingSprite(I(argc, args, 0));
    if (!s) return Fail("Trying to add to non-existing sprite.");
    // The sprite index is argument 0 and the surface argument 1, so the area to copy starts at
    // argument 2.
    Bitmap b(GR_Surface_To_Bitmap(I(argc, args, 1), I(argc, args, 2), I(argc, args, 3), I(argc, args, 4),
                                  I(argc, args, 5)));
    if (b) s->AddFromBitmap(b.get());
}

// ---- Other sprite operations ----

RES_FN(F_SpriteDelete)
{
    // The rules for result and error are in Resource_Delete, shared by sprites, backgrounds,
    // sounds and fonts. This line only supplies the two sprite functions and the message.
    Resource_Delete(result, I(argc, args, 0), Sprite_Exists, Sprite_Delete,
                    "Trying to delete non-existing sprite.");
}
RES_FN(F_SpriteDuplicate)
{
    Resource_Duplicate(result, I(argc, args, 0), Sprite_Exists, Sprite_Duplicate,
                       "Trying to duplicate non-existing sprite.");
}
RES_FN(F_SpriteAssign)
{
    // The first argument is the sprite written to, the second the one read from. Only the first is
    // tested for existence before Sprite_Assign runs; a refusal by Sprite_Assign gives the same
    // message.
    Resource_Assign(result, I(argc, args, 0), I(argc, args, 1), Sprite_Exists, Sprite_Assign,
                    "Error assigning a sprite.");
}
RES_FN(F_SpriteMerge)
{
    Function_SetReal(result, 0);
    CSprite* to = ExistingSprite(I(argc, args, 0));
    if (!to) return Fail("Trying to merge to non-existing sprite.");
    // The target is checked first, so when both sprites are missing only the target is reported.
    // The answer stays 0 after a successful merge too.
    CSprite* from = ExistingSprite(I(argc, args, 1));
    if (!from) return Fail("Trying to merge from non-existing sprite.");
    to->Merge(from); // into itself as well: the frames twice
}

// The sprite and the file path of a save, or null after reporting why not.
CSprite* SpriteToSave(int32_t argc, const ScriptValue* args, int32_t nameArg, std::string* path)
{
    // The checks run in order: sprite, then name, then path. The path is written only when both
    // checks pass, so callers must test the returned pointer before using it.
    CSprite* s = ExistingSprite(I(argc, args, 0));
    if (!s)
    {
        Fail("Trying to save non-existing sprite bitmap.");
        return nullptr;
    }
    const char* name = T(argc, args, nameArg);
    // Null and empty names are refused here, before File_ResolveWrite sees them.
    if (!name || !*name)
    {
        Fail("Trying to save sprite bitmap to empty image file name.");
        return nullptr;
    }
    *path = File_ResolveWrite(name);
    // A sprite comes back even if the resolved path is empty, so both callers also test the path
    // before writing.
    return s;
}

RES_FN(F_SpriteSave)
{
    Function_SetReal(result, 0);
    std::string path;
    CSprite* s = SpriteToSave(argc, args, 2, &path);
    if (!s) return;
    // The frame number is tested against the frame count and against the number of stored bitmaps,
    // because the two can differ. With a count of 4 and no stored bitmaps, frame 2 gives null
    // instead of reading past the array.
    int32_t frame = I(argc, args, 1);
    const CBitmap32* b = frame >= 0 && frame < s->frameCount && frame < s->frameBitmaps.length
                             ? s->frameBitmaps.items[frame]
                             : nullptr;
    // Missing pixels are only noted on the console. Unlike a missing sprite, they raise no script
    // error.
    if (!b || !b->valid)
    {
        g_pConsole->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    // The frame's own size: frames of an animated image need not match the sprite's.
    if (!path.empty()) write_png_file(b, path.c_str());
}

RES_FN(F_SpriteSaveStrip)
{
    Function_SetReal(result, 0);
    std::string path;
    CSprite* s = SpriteToSave(argc, args, 1, &path);
    // Each frame needs a stored bitmap slot, because the loop below indexes the array by frame
    // without testing its length again.
    if (!s || s->frameCount <= 0 || s->frameBitmaps.length < s->frameCount || path.empty()) return;
    // Limits the strip to 2^28 pixels, counted in 64 bits. For example, 64 frames of 2048 by 2048
    // are exactly 268435456 pixels and pass, while 65 are refused. The limit also keeps the 32-bit
    // products below from overflowing.
    if (s->width <= 0 || s->height <= 0 || int64_t(s->frameCount) * s->width * s->height > (int64_t(1) << 28))
        return;
    // The frames stand side by side in one row: 4 frames of 32 by 16 give a strip of 128 by 16.
    CBitmap32 strip(s->frameCount * s->width, s->height, 0);
    if (!strip.valid) return;
    // Every pixel gets a starting value, because a frame smaller than the sprite leaves part of
    // its cell uncovered.
    for (int32_t k = 0; k < strip.width * strip.height; ++k) strip.pixels[k] = 0xFF000000u;
    for (int32_t f = 0; f < s->frameCount; ++f)
    {
        const CBitmap32* b = s->frameBitmaps.items[f];
        // One frame without pixels abandons the whole strip. Nothing has been written at this
        // point, so no partial file is left behind.
        if (!b || !b->valid) return;
        // Rows and columns beyond the sprite's size are cut off.
        int32_t w = b->width < s->width ? b->width : s->width;
        int32_t h = b->height < s->height ? b->height : s->height;
        // Copies row by row because source and strip differ in width. With four frames 32 wide,
        // row 3 of frame 2 starts at pixel 3 * 128 + 2 * 32 = 448 of the strip. The source offset
        // uses the frame's own width, and each pixel takes 4 bytes.
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(strip.pixels + size_t(y) * strip.width + size_t(f) * s->width,
                        b->pixels + size_t(y) * b->width, size_t(w) * 4);
    }
    write_png_file(&strip, path.c_str());
}

// ---- Backgrounds ----

CBackground* ExistingBackground(int32_t index)
{
    return Background_Exists(index) ? Background_Data(index) : nullptr;
}

RES_FN(F_BackgroundAdd)
{
    // The fourth argument is optional and counts as true when left out, which is why the table can
    // list three.
    Function_SetReal(result, Background_Add(T(argc, args, 0), B(argc, args, 1), B(argc, args, 2),
                                            argc > 3 ? Above(argc, args, 3) : true));
}
RES_FN(F_BackgroundReplace)
{
    Function_SetReal(result, 0);
    int32_t index = I(argc, args, 0);
    if (!Background_Exists(index)) return Fail("Trying to replace non-existing background.");
    // Only a call with exactly five arguments supplies this flag; with any other count it is true.
    bool preload = argc == 5 ? Above(argc, args, 4) : true;
    Function_SetReal(
        result,
        Background_Replace(index, T(argc, args, 1), B(argc, args, 2), B(argc, args, 3), preload) ? 1 : 0);
}
RES_FN(F_BackgroundCreateColor)
{
    int32_t index = Background_Create();
    Function_SetReal(result, index);
    // The index is already the answer when the pixels are made, so CreateColor has no influence on
    // what game code receives. The flag at position 3 is read only with exactly four arguments and
    // is true otherwise.
    Background_Data(index)->CreateColor(I(argc, args, 0), I(argc, args, 1), uint32_t(I(argc, args, 2)),
                                        argc == 4 ? Above(argc, args, 3) : true);
}
RES_FN(F_BackgroundCreateGradient)
{
    int32_t index = Background_Create();
    Function_SetReal(result, index);
    // Five arguments describe the gradient; a sixth may give the last flag, which is otherwise
    // true.
    Background_Data(index)->CreateGradient(I(argc, args, 0), I(argc, args, 1), uint32_t(I(argc, args, 2)),
                                           uint32_t(I(argc, args, 3)), I(argc, args, 4),
                                           argc > 5 ? Above(argc, args, 5) : true);
}
RES_FN(F_BackgroundCreateFromScreen)
{
    int32_t index = Background_Create();
    Function_SetReal(result, index);
    // The count is tested after the background was created, so a wrong count still uses a slot and
    // answers with its index.
    if (argc != 6 && argc != 7) return; // the new background stays empty
    Bitmap b(GR_D3D_Screen_To_Bitmap(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2), I(argc, args, 3)));
    // The third flag is false unless a seventh argument sets it, the reverse of the default in the
    // other background makers. The final false matches the keepAlpha value used for sprites made
    // from the screen.
    if (b)
        Background_Data(index)->CreateFromBitmap(b.get(), Above(argc, args, 4), Above(argc, args, 5),
                                                 argc == 7 && Above(argc, args, 6), false);
}
RES_FN(F_BackgroundCreateFromSurface)
{
    int32_t index = Background_Create();
    Function_SetReal(result, index);
    Bitmap b(GR_Surface_To_Bitmap(I(argc, args, 0), I(argc, args, 1), I(argc, args, 2), I(argc, args, 3),
                                  I(argc, args, 4)));
    // When the grab fails, the new background stays empty and its index is still the answer. Here
    // a missing eighth argument counts as true, and the final true matches the keepAlpha value of
    // sprites made from a surface.
    if (b)
        Background_Data(index)->CreateFromBitmap(b.get(), Above(argc, args, 5), Above(argc, args, 6),
                                                 argc > 7 ? Above(argc, args, 7) : true, true);
}
RES_FN(F_BackgroundSetAlphaFromBackground)
{
    Function_SetReal(result, 0);
    CBackground* b = ExistingBackground(I(argc, args, 0));
    CBackground* from = ExistingBackground(I(argc, args, 1));
    if (b && from) b->SetAlphaFromBackground(from);
}
RES_FN(F_BackgroundDelete)
{
    Resource_Delete(result, I(argc, args, 0), Background_Exists, Background_Delete,
                    "Trying to delete non-existing background.");
}
RES_FN(F_BackgroundDuplicate)
{
    Resource_Duplicate(result, I(argc, args, 0), Background_Exists, Background_Duplicate,
                       "Trying to duplicate non-existing background.");
}
RES_FN(F_BackgroundAssign)
{
    Resource_Assign(result, I(argc, args, 0), I(argc, args, 1), Background_Exists, Background_Assign,
                    "Error assigning a background.");
}
// A background is saved as a PNG image of its pixels, which only backgrounds
// made while the game runs have in memory.
RES_FN(F_BackgroundSave)
{
    Function_SetReal(result, 0);
    CBackground* b = ExistingBackground(I(argc, args, 0));
    // The checks go from cheap to specific: the background, the name, then its pixels. Only when
    // all pass is the path resolved. The first two report a script error, the third only a console
    // line.
    if (!b) return Fail("Trying to save non-existing background bitmap.");
    const char* name = T(argc, args, 1);
    if (!name || !*name) return Fail("Trying to save background bitmap to empty image file name.");
    if (!b->bitmap || !b->bitmap->valid)
    {
        g_pConsole->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    std::string path = File_ResolveWrite(name);
    // An empty path means nothing is written, and no message follows. The answer is 0 in either
    // case.
    if (!path.empty()) write_png_file(b->bitmap, path.c_str());
}

// ---- Sounds ----

RES_FN(F_SoundDiscard)
{
    Function_SetReal(result, 0);
    // The five sound handlers that change something do nothing under the new audio option and
    // answer 0. The queries for name, kind, preload and existence don't have this test.
    if (g_GameOptions.newAudio) return;
    // Relies on Sound_Get answering null for a sound that can't be used, so no separate existence
    // test is made and nothing is reported.
    if (CSound* s = Sound_Get(I(argc, args, 0))) s->Discard();
}
RES_FN(F_SoundRestore)
{
    Function_SetReal(result, 0);
    if (g_GameOptions.newAudio) return;
    if (CSound* s = Sound_Get(I(argc, args, 0))) s->Prepare();
}
RES_FN(F_SoundAdd)
{
    Function_SetReal(result, 0);
    if (g_GameOptions.newAudio) return;
    // Replaces the 0 set above with whatever Sound_Add answers; that 0 remains only under the new
    // audio option.
    Function_SetReal(result, Sound_Add(T(argc, args, 0), I(argc, args, 1), B(argc, args, 2)));
}
RES_FN(F_SoundReplace)
{
    Function_SetReal(result, 0);
    // Tested before the index, so under the new audio option even a missing sound is not reported.
    if (g_GameOptions.newAudio) return;
    int32_t index = I(argc, args, 0);
    if (!Sound_Exists(index)) return Fail("Trying to replace non-existing sound.");
    Function_SetReal(result,
                     Sound_Replace(index, T(argc, args, 1), I(argc, args, 2), B(argc, args, 3)) ? 1 : 0);
}
RES_FN(F_SoundDelete)
{
    Function_SetReal(result, 0);
    // Resource_Delete sets the result itself, but it isn't reached under the new audio option; the
    // 0 above covers that case.
    if (!g_GameOptions.newAudio)
        Resource_Delete(result, I(argc, args, 0), Sound_Exists, Sound_Delete,
                        "Trying to delete non-existing sound.");
}

// ---- Fonts ----

RES_FN(F_FontAdd)
{
    Function_SetReal(result, Font_Add(T(argc, args, 0), I(argc, args, 1), B(argc, args, 2), B(argc, args, 3),
                                      I(argc, args, 4), I(argc, args, 5)));
}
RES_FN(F_FontReplace)
{
    Function_SetReal(result, 0);
    int32_t index = I(argc, args, 0);
    if (!Font_Exists(index)) return Fail("Trying to replace non-existing font.");
    // The success flag becomes 1 or 0. The arguments are those of font_add moved up by one,
    // because the font index comes first.
    Function_SetReal(result, Font_Replace(index, T(argc, args, 1), I(argc, args, 2), B(argc, args, 3),
                                          B(argc, args, 4), I(argc, args, 5), I(argc, args, 6))
                                 ? 1
                                 : 0);
}
RES_FN(F_FontAddSprite)
{
    Function_SetReal(result, 0);
    int32_t sprite = I(argc, args, 0);
    // The sprite is checked here, before any font is made, so a bad index creates nothing and
    // answers 0.
    if (!Sprite_Exists(sprite)) return Fail("Trying to create font from non-existing sprite.");
    Function_SetReal(result, Font_AddSprite(sprite, I(argc, args, 1), B(argc, args, 2), I(argc, args, 3)));
}
RES_FN(F_FontAddSpriteExt)
{
    Function_SetReal(result, 0);
    int32_t sprite = I(argc, args, 0);
    if (!Sprite_Exists(sprite)) return Fail("Trying to create font from non-existing sprite.");
    // Differs from the plain version only in argument 1, which is read as a text here and as a
    // whole number there.
    Function_SetReal(result, Font_AddSpriteExt(sprite, T(argc, args, 1), B(argc, args, 2), I(argc, args, 3)));
}
// The two checks of the sprite-font replacements; false after reporting.
bool CanReplaceFromSprite(int32_t font, int32_t sprite)
{
    // The font is checked first, so when both are missing only the font is reported.
    if (!Font_Exists(font))
    {
        Fail("Trying to replace non-existing font.");
        return false;
    }
    if (!Sprite_Exists(sprite))
    {
        Fail("Trying to replace font from non-existing sprite.");
        return false;
    }
    return true;
}
RES_FN(F_FontReplaceSprite)
{
    Function_SetReal(result, 0);
    int32_t font = I(argc, args, 0), sprite = I(argc, args, 1);
    // The error has already been reported inside the check, so the handler just leaves with the 0
    // set above.
    if (!CanReplaceFromSprite(font, sprite)) return;
    Function_SetReal(
        result,
        Font_ReplaceSprite(font, sprite, I(argc, args, 2), B(argc, args, 3), I(argc, args, 4)) ? 1 : 0);
}
RES_FN(F_FontReplaceSpriteExt)
{
    Function_SetReal(result, 0);
    int32_t font = I(argc, args, 0), sprite = I(argc, args, 1);
    if (!CanReplaceFromSprite(font, sprite)) return;
    // Argument 2 is read as text here, where the plain replacement reads a whole number; the rest
    // of the call is laid out the same.
    Function_SetReal(
        result,
        Font_ReplaceSpriteExt(font, sprite, T(argc, args, 2), B(argc, args, 3), I(argc, args, 4)) ? 1 : 0);
}
RES_FN(F_FontDelete)
{
    Resource_Delete(result, I(argc, args, 0), Font_Exists, Font_Delete,
                    "Trying to delete non-existing font.");
}

// Each row gives the script name, the handler and an argument count, and old and new names may
// share a handler. Where a handler accepts several forms the count is that of a shorter one:
// sprite_add lists 6 although the handler also reads 8. So don't derive a handler's argument range
// from this number.
const FunctionEntry kResourceFunctions[] = {
    {"sprite_name", F_SpriteName, 1},
    {"sprite_get_name", F_SpriteName, 1},
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_transparent", F_SpriteGetTransparent, 1},
    {"sprite_get_smooth", F_SpriteGetSmooth, 1},
    {"sprite_get_preload", F_SpriteGetPreload, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
    {"sprite_get_precise", F_SpriteGetPrecise, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_cache_size", F_Nothing, 2},
    {"sprite_set_cache_size_ext", F_Nothing, 3},
    {"font_set_cache_size", F_Nothing, 2},
    {"sprite_get_tpe", F_Nothing, 2},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_precise", F_SpriteSetPrecise, 2},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_add_sprite", F_Unsupported, 1},
    {"sprite_replace_sprite", F_Unsupported, 2},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"background_name", F_BackgroundName, 1},
    {"background_get_name", F_BackgroundName, 1},
    {"background_exists", F_BackgroundExists, 1},
    {"background_get_width", F_BackgroundGetWidth, 1},
    {"background_get_height", F_BackgroundGetHeight, 1},
    {"background_get_transparent", F_BackgroundGetTransparent, 1},
    {"background_get_smooth", F_BackgroundGetSmooth, 1},
    {"background_get_preload", F_BackgroundGetPreload, 1},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2},
    {"background_create_color", F_BackgroundCreateColor, 3},
    {"background_replace", F_BackgroundReplace, 4},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7},
    {"background_create_gradient", F_BackgroundCreateGradient, 5},
    {"background_add", F_BackgroundAdd, 3},
    {"background_add_background", F_Unsupported, 1},
    {"background_replace_background", F_Unsupported, 2},
    {"background_delete", F_BackgroundDelete, 1},
    {"background_duplicate", F_BackgroundDuplicate, 1},
    {"background_assign", F_BackgroundAssign, 2},
    {"background_save", F_BackgroundSave, 2},
    {"sound_name", F_SoundName, 1},
    {"sound_get_name", F_SoundName, 1},
    {"sound_exists", F_SoundExists, 1},
    {"sound_get_kind", F_SoundGetKind, 1},
    {"sound_get_preload", F_SoundGetPreload, 1},
    {"sound_discard", F_SoundDiscard, 1},
    {"sound_restore", F_SoundRestore, 1},
    {"sound_add", F_SoundAdd, 3},
    {"sound_replace", F_SoundReplace, 4},
    {"sound_delete", F_SoundDelete, 1},
    {"font_name", F_FontName, 1},
    {"font_get_name", F_FontName, 1},
    {"font_exists", F_FontExists, 1},
    {"font_get_fontname", F_FontGetFontName, 1},
    {"font_get_size", F_FontGetSize, 1},
    {"font_get_bold", F_FontGetBold, 1},
    {"font_get_italic", F_FontGetItalic, 1},
    {"font_get_first", F_FontGetFirst, 1},
    {"font_get_last", F_FontGetLast, 1},
    {"font_add", F_FontAdd, 6},
    {"font_replace", F_FontReplace, 7},
    {"font_add_sprite", F_FontAddSprite, 4},
    {"font_add_sprite_ext", F_FontAddSpriteExt, 4},
    {"font_replace_sprite", F_FontReplaceSprite, 5},
    {"font_replace_sprite_ext", F_FontReplaceSpriteExt, 5},
    {"font_delete", F_FontDelete, 1},
};
} // namespace

// The two function pointers select the resource kind, so each kind follows the same rule. A
// missing index reports the error and answers 0. If the removal itself fails, the answer is also 0
// but nothing is reported. The function lies outside the unnamed namespace, so code in other files
// can link to it.
void Resource_Delete(ScriptValue* result, int32_t index, bool (*exists)(int32_t), bool (*remove)(int32_t),
                     const char* error)
{
    Function_SetReal(result, 0);
    if (!exists(index)) return Fail(error);
    Function_SetReal(result, remove(index) ? 1 : 0);
}

// Works like Resource_Delete, but answers with what the copy function returns. After a missing
// source is reported the answer is 0, which could also be an index, so the error is the clearer
// signal.
void Resource_Duplicate(ScriptValue* result, int32_t index, bool (*exists)(int32_t), int32_t (*copy)(int32_t),
                        const char* error)
{
    Function_SetReal(result, 0);
    if (!exists(index)) return Fail(error);
    Function_SetReal(result, copy(index));
}

// The destination must exist as well: a deleted slot is not filled again.
void Resource_Assign(ScriptValue* result, int32_t to, int32_t from, bool (*exists)(int32_t),
                     bool (*assign)(int32_t, int32_t), const char* error)
{
    Function_SetReal(result, 0);
    // The order matters: the assign function must not run for a missing destination, and the
    // short-circuit prevents that. Both failures give the same message. The answer is 0 even on
    // success, so only the report shows that something went wrong.
    if (!exists(to) || !assign(to, from)) Fail(error);
}

void Function_Resource_Init()
{
    // A handler becomes callable from game code only through its row in this table; a new one
    // needs both the function and the row.
    Function_AddAll(kResourceFunctions);
    Function_Resource2_Register();
}
