// The services this player does not have: advertising, ratings, clickable
// banners, the older online-gaming service, social and analytics calls, the
// tablet shell and cloud saves answer fixed, harmless values; in-app
// purchases are simulated with a catalogue of three products kept in
// data-structure maps, so a game's store screens run unchanged.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Function/Function_Local.h"
#include "Files/Function/Function_Platform.h"

#include <initializer_list>

namespace
{
// All handlers share this signature so that each can sit in the table at the end. The two instance
// parameters have no name because no handler here reads them. It also works behind a template
// line, which is how one body serves several argument counts.
#define STUB_FN(name) void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)

// One activation creates this many product maps. The catalogue may not grow past this number,
// because iap_status takes one map for each catalogue row without checking a bound.
constexpr int32_t kProductMaps = 16;

struct Product
{
    const char* title;
    const char* description;
    const char* id;
    const char* price;
    int32_t status; // 0 purchased, 1 available, other unavailable
};
// The id of the first row is also the key under which iap_files_purchased stores its file list, so
// changing it changes what game code has to look up.
const Product kCatalogue[] = {
    {"Extra levels 1", "Four more levels to play", "com.vantaloom.game.extralevels1", "$1.00", 0},
    {"Extra levels 1", "A second pack of levels", "com.vantaloom.game.extralevels2", "$1.00", 0},
    {"Extra levels 1", "A third pack of levels", "com.vantaloom.game.extralevels3", "$1.00", 0},
};
const char* const kPurchasedFiles[] = {"ExtraLevels/Level0.dat", "ExtraLevels/Level1.dat",
                                       "ExtraLevels/Level2.dat", "ExtraLevels/Level3.dat"};

// Holds only the numeric ids of maps and lists; the structures themselves belong to the
// data-structure functions. The iap_ handlers share this one state, and iap_activate has to run
// before the other two have ids to work with.
struct StoreState
{
    int32_t statusMap = -1;              // -1 until iap_activate
    int32_t productList = -1;            // -1
    // These start at 0 rather than -1, so they can't show whether the store was activated. That is
    // why F_IapStatus tests statusMap before it uses them.
    int32_t productMaps[kProductMaps]{}; // the first three are used; 0
    int32_t purchasesMap = -1;           // -1 until iap_activate
};
StoreState s_Store;

// A data-structure function called as game code calls it, so a bad id is
// reported as it would be there; the answer's real.
double DS(const char* name, std::initializer_list<ScriptValue> list)
{
    // Looks the function up by name on each call. An unknown name or an index outside the table
    // gives 0, which callers can't tell from a real answer of 0.
    int32_t id = -1;
    if (!Code_Function_Find(name, &id) || id < 0 || id >= g_FunctionCount) return 0;
    // Four slots are enough for the calls below, which pass at most three values. Nothing checks
    // the list's length, so a call with more than four needs a larger array here.
    ScriptValue args[4]{};
    int32_t argc = 0;
    for (const ScriptValue& v : list) args[argc++] = v;
    // Starts as the real number 0, so a function that sets no result is read as 0.
    ScriptValue result{VALUE_REAL, nullptr, 0};
    g_FunctionTable[id].function(&result, nullptr, nullptr, argc, args);
    double answer = result.real;
    // The number is copied out first, because the result must not be read again once its text is
    // released.
    ScriptValue_FreeString(&result);
    return answer;
}
ScriptValue R(double v)
{
    return ScriptValue{VALUE_REAL, nullptr, v};
}
// Borrowed text: the data-structure functions copy what they keep and never free an argument.
ScriptValue T(const char* text)
{
    // The cast only satisfies the field's type. The texts passed in are string literals, so
    // writing through this pointer would be undefined behaviour.
    return ScriptValue{VALUE_STRING, const_cast<char*>(text), 0};
}

// Stops at the first argument that is not a real number, so a call with several wrong arguments
// reports one error.
bool AllReal(int32_t argc, const ScriptValue* args)
{
    for (int32_t i = 0; i < argc; ++i)
        if (args[i].kind != VALUE_REAL)
        {
            Platform_TypeError();
            return false;
        }
    return true;
}

// ---- Advertising, ratings, clickables ----
// The platform calls these stand for have nothing to do on this player.
template <int32_t Count> STUB_FN(F_CountedReals)
{
    // The answer is set before the checks, so a call that fails them still answers 0. The types
    // are looked at only after the count has matched, which keeps the loop to the expected
    // arguments.
    Function_SetReal(result, 0);
    if (Platform_CheckCount(argc, Count)) AllReal(argc, args);
}
template <int32_t Count> STUB_FN(F_Counted)
{
    (void)args;
    Function_SetReal(result, 0);
    // Only the count is checked; arguments of the wrong type pass unnoticed.
    Platform_CheckCount(argc, Count);
}
STUB_FN(F_ShowShop)
{
    (void)result, (void)argc, (void)args;
    // The result is left as the caller prepared it; this handler only writes to the console.
    g_pConsole->Output("Calling to display shop");
}
STUB_FN(F_ShowReward)
{
    (void)result, (void)argc, (void)args;
    g_pConsole->Output("Calling to display reward");
}
STUB_FN(F_LeaveRating)
{
    Function_SetReal(result, 0);
    // Returning here matters: the loop below reads four arguments whatever argc says.
    if (argc != 4)
    {
        Platform_CheckCount(argc, 4);
        return;
    }
    for (int32_t i = 0; i < 4; ++i)
        if (args[i].kind != VALUE_STRING)
        {
            Platform_TypeError();
            return;
        }
}

// ---- Device and pictures ----
STUB_FN(F_GetDevice)
{
    (void)args;
    Function_SetReal(result, 0);
    // A correct call answers -1, and one with arguments keeps the 0 set above.
    if (Platform_CheckCount(argc, 0)) Function_SetReal(result, -1);
}
STUB_FN(F_Picture)
{
    (void)args;
    // Here -1 is the answer even when the count is wrong.
    Function_SetReal(result, -1);
    Platform_CheckCount(argc, 0);
}

// ---- The older online-gaming service ----
STUB_FN(F_MapLeaderboard)
{
    (void)args;
    Function_SetReal(result, 0);
    // Two and three arguments are both accepted. Other counts are checked against three, so a call
    // with one argument is measured against 3, not 2.
    if (argc != 2 && argc != 3) Platform_CheckCount(argc, 3);
}
STUB_FN(F_AcceptChallenge)
{
    (void)args;
    ScriptValue_SetString(result, nullptr);
    Platform_CheckCount(argc, 0);
}

// ---- Social, analytics, the operating system ----
STUB_FN(F_FacebookStatus)
{
    (void)argc, (void)args;
    ScriptValue_SetString(result, "IDLE");
}
STUB_FN(F_EmptyText)
{
    (void)argc, (void)args;
    ScriptValue_SetString(result, nullptr);
}
STUB_FN(F_Win8)
{
    (void)result, (void)argc, (void)args;
    g_pConsole->Output("Windows8 functionality not supported on this platform\n");
}

// ---- Simulated in-app purchases ----
STUB_FN(F_IapActivate)
{
    (void)argc, (void)args;
    // Each activation makes a new set: one status map, one product list, sixteen product maps and
    // one purchases map, 19 structures in all. The ids come back as real numbers and are cut to
    // integers. As the new status map is empty, the next iap_status fills it again.
    s_Store.statusMap = Function_TruncToInt(DS("ds_map_create", {}));
    s_Store.productList = Function_TruncToInt(DS("ds_list_create", {}));
    for (int32_t& m : s_Store.productMaps) m = Function_TruncToInt(DS("ds_map_create", {}));
    s_Store.purchasesMap = Function_TruncToInt(DS("ds_map_create", {}));
    Function_SetReal(result, s_Store.purchasesMap);
}
STUB_FN(F_IapStatus)
{
    (void)argc, (void)args;
    Function_SetReal(result, s_Store.statusMap);
    // Before activation the answer is -1 and no data-structure function is called.
    if (s_Store.statusMap < 0)
    {
        Function_SetReal(result, -1);
        return;
    }
    ScriptValue map = R(s_Store.statusMap);
    // The "status" key marks a map that is already filled. Later calls stop here with the map's id
    // as the answer, so changes made by game code are kept.
    if (DS("ds_map_exists", {map, T("status")}) != 0) return;
    DS("ds_map_add", {map, T("status"), T("App Store is available...")});
    DS("ds_map_add", {map, T("purchases"), R(s_Store.productList)});
    // If game code removed the "status" key, this part runs again with the same ids. Emptying the
    // list here and each product map below prevents doubled entries.
    DS("ds_list_clear", {R(s_Store.productList)});
    int32_t k = 0;
    for (const Product& p : kCatalogue)
    {
        // The counter moves in step with the catalogue, so row 0 fills map 0, row 1 map 1 and row
        // 2 map 2.
        ScriptValue product = R(s_Store.productMaps[k++]);
        DS("ds_map_clear", {product});
        DS("ds_map_add", {product, T("title"), T(p.title)});
        DS("ds_map_add", {product, T("description"), T(p.description)});
        DS("ds_map_add", {product, T("price"), T(p.price)});
        DS("ds_map_add", {product, T("id"), T(p.id)});
        const char* status = p.status == 0 ? "Purchased" : p.status == 1 ? "Available" : "Unavailable";
        DS("ds_map_add", {product, T("status"), T(status)});
        // The list stores the map's id as a plain number, in catalogue order; game code uses that
        // number to open the product's map.
        DS("ds_list_add", {R(s_Store.productList), product});
    }
}
STUB_FN(F_IapFilesPurchased)
{
    (void)argc, (void)args;
    Function_SetReal(result, s_Store.purchasesMap);
    ScriptValue map = R(s_Store.purchasesMap);
    // The first product's id serves as the mark that the list exists, so repeated calls don't
    // create another one.
    if (DS("ds_map_exists", {map, T(kCatalogue[0].id)}) != 0) return;
    ScriptValue list = R(Function_TruncToInt(DS("ds_list_create", {})));
    DS("ds_map_add", {map, T(kCatalogue[0].id), list});
    // The map holds only the list's id, so files added after the list was entered are still found
    // through the map. All four go to the first product.
    for (const char* file : kPurchasedFiles) DS("ds_list_add", {list, T(file)});
}
STUB_FN(F_Zero)
{
    (void)argc, (void)args;
    Function_SetReal(result, 0);
}
#undef STUB_FN

// Each row gives the script name, the handler and an argument count. For handlers built from a
// template the count appears twice, so change both together: F_Counted<7> goes with 7.
const FunctionEntry kStubs[] = {
    {"Kibo_EnableAds", F_CountedReals<5>, 5},
    {"Kibo_DisableAds", F_Counted<0>, 0},
    {"Kibo_LeaveRating", F_LeaveRating, 4},
    {"ads_enable", F_CountedReals<3>, 3},
    {"ads_disable", F_Counted<0>, 0},
    {"ads_get_display_width", F_Counted<1>, 1},
    {"ads_get_display_height", F_Counted<1>, 1},
    {"ads_move", F_CountedReals<3>, 3},
    {"ads_engagement_available", F_Zero, 1},
    {"ads_engagement_launch", F_Zero, 1},
    {"ads_engagement_active", F_Zero, 1},
    {"ads_setup", F_Zero, 2},
    {"pocketchange_display_reward", F_ShowReward, 0},
    {"pocketchange_display_shop", F_ShowShop, 0},
    {"clickable_add", F_Zero, 6},
    {"clickable_add_ext", F_Zero, 8},
    {"clickable_change", F_Zero, 4},
    {"clickable_change_ext", F_Zero, 5},
    {"clickable_delete", F_Zero, 1},
    {"shop_leave_rating", F_LeaveRating, 4},
    {"Kibo_GetPlatform", F_Counted<0>, 0},
    {"Kibo_GetDevice", F_GetDevice, 0},
    {"Kibo_GetCPUDetails", F_Counted<0>, 0},
    {"Kibo_SelectPicture", F_Picture, 0},
    {"Kibo_GetPictureSprite", F_Picture, 0},
    {"device_ios_get_imagename", F_Picture, 0},
    {"device_ios_get_image", F_Picture, 0},
    {"Kibo_OF_StartDashboard", F_Counted<0>, 0},
    {"Kibo_OF_AddAchievement", F_Counted<2>, 2},
    {"Kibo_OF_AddLeaderboard", F_MapLeaderboard, 3},
    {"Kibo_OF_SendChallenge", F_Counted<3>, 3},
    {"Kibo_OF_SendInvite", F_Counted<1>, 1},
    {"Kibo_OF_SendSocial", F_Counted<3>, 3},
    {"Kibo_OF_SetURL", F_Counted<1>, 1},
    {"Kibo_OF_AcceptChallenge", F_AcceptChallenge, 0},
    {"Kibo_OF_IsOnline", F_Counted<0>, 0},
    {"Kibo_OF_SendChallengeResult", F_Counted<2>, 2},
    {"openfeint_start", F_Counted<0>, 0},
    {"achievement_map_achievement", F_Counted<2>, 2},
    {"achievement_map_leaderboard", F_MapLeaderboard, 3},
    {"openfeint_send_challenge", F_Counted<3>, 3},
    {"openfeint_send_invite", F_Counted<1>, 1},
    {"openfeint_send_social", F_Counted<3>, 3},
    {"openfeint_set_url", F_Counted<1>, 1},
    {"openfeint_accept_challenge", F_AcceptChallenge, 0},
    {"achievement_is_online", F_Counted<0>, 0},
    {"openfeint_send_result", F_Counted<2>, 2},
    {"iap_activate", F_IapActivate, 1},
    {"iap_status", F_IapStatus, 0},
    {"iap_acquire", F_Zero, 1},
    {"iap_is_purchased", F_Zero, 1},
    {"iap_files_purchased", F_IapFilesPurchased, 0},
    {"iap_restore_all", F_Zero, 0},
    {"facebook_init", F_Zero, 0},
    {"facebook_login", F_Counted<1>, 1},
    {"facebook_status", F_FacebookStatus, 0},
    {"facebook_graph_request", F_Counted<4>, 4},
    {"facebook_dialog", F_Counted<3>, 3},
    {"facebook_logout", F_Counted<0>, 0},
    {"facebook_launch_offerwall", F_Zero, 1},
    {"facebook_post_message", F_Counted<7>, 7},
    {"facebook_send_invite", F_Counted<4>, 4},
    {"os_powersave_enable", F_Zero, 1},
    {"os_lock_orientation", F_Zero, 1},
    {"analytics_event", F_EmptyText, 1},
    {"win8_livetile_tile_notification", F_Win8, 4},
    {"win8_livetile_tile_clear", F_Win8, 0},
    {"win8_livetile_badge_notification", F_Win8, 1},
    {"win8_livetile_badge_clear", F_Win8, 0},
    {"win8_livetile_queue_enable", F_Win8, 1},
    {"win8_appbar_enable", F_Win8, 1},
    {"win8_appbar_add_element", F_Win8, 0},
    {"win8_appbar_remove_element", F_Win8, 0},
    {"win8_settingscharm_add_entry", F_Win8, 2},
    {"win8_settingscharm_add_html_entry", F_Win8, 3},
    {"win8_settingscharm_remove_entry", F_Win8, 1},
    {"win8_share_image", F_Win8, 3},
    {"win8_share_screenshot", F_Win8, 2},
    {"win8_share_file", F_Win8, 3},
    {"win8_share_url", F_Win8, 3},
    {"win8_share_text", F_Win8, 3},
    {"win8_search_enable", F_Win8, 1},
    {"win8_search_disable", F_Win8, 0},
    {"win8_search_add_suggestions", F_Win8, 1},
    {"win8_device_touchscreen_available", F_Win8, 0},
    {"duskloomLogin", F_EmptyText, 2},
    {"duskloomSave", F_EmptyText, 2},
    {"duskloomLoad", F_EmptyText, 1},
    {"duskloomIsLoggedIn", F_EmptyText, 0},
    {"duskloomIsLoaded", F_EmptyText, 0},
};
} // namespace

// The count is computed from the array, so a new row needs no other change. The table is static:
// the pointer stays valid for the whole run and the caller must not free it.
const FunctionEntry* Platform_StubTable(int32_t* count)
{
    *count = static_cast<int32_t>(sizeof kStubs / sizeof kStubs[0]);
    return kStubs;
}

void Platform_StoreReset()
{
    // Puts the ids back to their starting values, so iap_status answers -1 until the next
    // iap_activate. Only the ids are forgotten; no map or list is touched here.
    s_Store = StoreState();
}
