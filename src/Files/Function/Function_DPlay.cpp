// The mplay_* functions: the interface of a multiplayer layer that has no
// network, so every answer is false, zero or an empty string. They stay
// registered because game files name them.
#include "Files/DPlay/DPlay.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"

namespace
{
// The two instance parameters have no names because no function here depends on the calling
// instance.
#define DPLAY_FN(name) void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)

int32_t Int(int32_t argc, const ScriptValue* args, int32_t i)
{
    return Function_ArgInt(argc, args, i);
}
// Reads the argument as text without checking its kind; functions that accept a name or an id test
// the kind before calling it.
const char* Text(int32_t argc, const ScriptValue* args, int32_t i)
{
    return ScriptValue_Text(Function_Arg(argc, args, i));
}
// A string result holding the layer's text, which it never has: it reads as empty.
void SetAbsentText(ScriptValue* result)
{
    // Any string already in the result is released first; overwriting the pointer below without
    // this would leak it.
    ScriptValue_FreeString(result);
    result->kind = VALUE_STRING;
    // The null pointer together with the string kind is what stands for an absent text, so the
    // kind must be set as well.
    result->string = nullptr;
}

DPLAY_FN(F_InitIPX)
{
    (void)argc, (void)args;
    Function_SetReal(result, DPlay_InitIPX());
}
DPLAY_FN(F_InitTCPIP)
{
    Function_SetReal(result, DPlay_InitTCPIP(Text(argc, args, 0)));
}
DPLAY_FN(F_InitModem)
{
    Function_SetReal(result, DPlay_InitModem(Text(argc, args, 0), Text(argc, args, 1)));
}
DPLAY_FN(F_InitSerial)
{
    Function_SetReal(result, DPlay_InitSerial(Int(argc, args, 0), Int(argc, args, 1), Int(argc, args, 2),
                                              Int(argc, args, 3), Int(argc, args, 4)));
}
DPLAY_FN(F_ConnectStatus)
{
    (void)argc, (void)args;
    // Read straight from the layer's shared state, as the session status is, without a call into
    // the layer.
    Function_SetReal(result, g_DPlay.connectionStatus);
}
DPLAY_FN(F_End)
{
    (void)result, (void)argc, (void)args;
    // Gives game code no answer: the result stays as it came in.
    DPlay_End();
}
DPLAY_FN(F_SessionMode)
{
    (void)result;
    // Any positive number switches the mode on; zero and negative numbers switch it off.
    // mplay_data_mode reads its argument the same way.
    DPlay_SetSessionMode(Int(argc, args, 0) > 0);
}
DPLAY_FN(F_SessionCreate)
{
    Function_SetReal(result,
                     DPlay_SessionCreate(Text(argc, args, 0), Int(argc, args, 1), Text(argc, args, 2)));
}
DPLAY_FN(F_SessionFind)
{
    (void)argc, (void)args;
    Function_SetReal(result, DPlay_SessionFind());
}
DPLAY_FN(F_SessionName)
{
    // The layer is still called, but what it returns is dropped and the result becomes an absent
    // text.
    DPlay_SessionName(Int(argc, args, 0));
    SetAbsentText(result);
}
DPLAY_FN(F_SessionJoin)
{
    Function_SetReal(result, DPlay_SessionJoin(Int(argc, args, 0), Text(argc, args, 1)));
}
DPLAY_FN(F_SessionStatus)
{
    (void)argc, (void)args;
    Function_SetReal(result, g_DPlay.sessionStatus);
}
DPLAY_FN(F_SessionEnd)
{
    (void)result, (void)argc, (void)args;
    DPlay_SessionEnd();
}
DPLAY_FN(F_PlayerFind)
{
    (void)argc, (void)args;
    Function_SetReal(result, DPlay_PlayerFind());
}
DPLAY_FN(F_PlayerName)
{
    DPlay_PlayerName(Int(argc, args, 0));
    SetAbsentText(result);
}
DPLAY_FN(F_PlayerId)
{
    Function_SetReal(result, DPlay_PlayerId(Int(argc, args, 0)));
}
DPLAY_FN(F_DataWrite)
{
    // The first argument is an integer, while the value is passed on as a double and keeps its
    // fraction.
    Function_SetReal(result, DPlay_DataWrite(Int(argc, args, 0), Function_ArgReal(argc, args, 1)));
}
DPLAY_FN(F_DataRead)
{
    Function_SetReal(result, DPlay_DataRead(Int(argc, args, 0)));
}
DPLAY_FN(F_DataMode)
{
    (void)result;
    DPlay_DataMode(Int(argc, args, 0) > 0);
}

// The player is a name for a string argument, else an id.
template <bool (*ByName)(const char*, int32_t, double), bool (*ById)(int32_t, int32_t, double)>
DPLAY_FN(F_Send)
{
    // One body serves both the plain and the guaranteed send: the table picks the pair of layer
    // functions through the template arguments, so the choice costs nothing at run time.
    int32_t id = Int(argc, args, 1);
    double value = Function_ArgReal(argc, args, 2);
    // The kind of the argument decides, not its content: the string "3" is looked up as a name,
    // the real 3 as an id.
    bool sent = Function_ArgIsString(argc, args, 0) ? ByName(Text(argc, args, 0), id, value)
                                                    : ById(Int(argc, args, 0), id, value);
    Function_SetReal(result, sent);
}
DPLAY_FN(F_MessageReceive)
{
    // Makes the same choice between name and id as sending does.
    bool got = Function_ArgIsString(argc, args, 0) ? DPlay_MessageReceiveFromName(Text(argc, args, 0))
                                                   : DPlay_MessageReceive(Int(argc, args, 0));
    Function_SetReal(result, got);
}
DPLAY_FN(F_MessageId)
{
    (void)argc, (void)args;
    Function_SetReal(result, DPlay_MessageId());
}
DPLAY_FN(F_MessageValue)
{
    (void)argc, (void)args;
    Function_SetReal(result, DPlay_MessageValue());
}
DPLAY_FN(F_MessagePlayer)
{
    (void)argc, (void)args;
    Function_SetReal(result, DPlay_MessagePlayer());
}
DPLAY_FN(F_MessageName)
{
    (void)argc, (void)args;
    // The one text answer built from what the layer returns; the session name, player name and
    // address functions discard theirs.
    Function_SetOwnedString(result, DPlay_MessageName());
}
DPLAY_FN(F_MessageCount)
{
    Function_SetReal(result, DPlay_MessageCount(Int(argc, args, 0)));
}
DPLAY_FN(F_MessageClear)
{
    (void)result;
    DPlay_MessageClear(Int(argc, args, 0));
}
DPLAY_FN(F_IpAddress)
{
    (void)argc, (void)args;
    // Called for form only; the answer is the absent text set below.
    DPlay_IpAddress();
    SetAbsentText(result);
}
#undef DPLAY_FN

// The two send entries are instances of one template and differ only in the pair of layer
// functions they name. Each count covers the arguments its function reads, for example 5 for the
// serial settings.
const FunctionEntry kDPlayFunctions[] = {
    {"mplay_init_ipx", F_InitIPX, 0},
    {"mplay_init_tcpip", F_InitTCPIP, 1},
    {"mplay_init_modem", F_InitModem, 2},
    {"mplay_init_serial", F_InitSerial, 5},
    {"mplay_connect_status", F_ConnectStatus, 0},
    {"mplay_end", F_End, 0},
    {"mplay_session_mode", F_SessionMode, 1},
    {"mplay_session_create", F_SessionCreate, 3},
    {"mplay_session_find", F_SessionFind, 0},
    {"mplay_session_name", F_SessionName, 1},
    {"mplay_session_join", F_SessionJoin, 2},
    {"mplay_session_status", F_SessionStatus, 0},
    {"mplay_session_end", F_SessionEnd, 0},
    {"mplay_player_find", F_PlayerFind, 0},
    {"mplay_player_name", F_PlayerName, 1},
    {"mplay_player_id", F_PlayerId, 1},
    {"mplay_data_write", F_DataWrite, 2},
    {"mplay_data_read", F_DataRead, 1},
    {"mplay_data_mode", F_DataMode, 1},
    {"mplay_message_send", F_Send<DPlay_MessageSendToName, DPlay_MessageSend>, 3},
    {"mplay_message_send_guaranteed", F_Send<DPlay_MessageSendGuaranteedToName, DPlay_MessageSendGuaranteed>,
     3},
    {"mplay_message_receive", F_MessageReceive, 1},
    {"mplay_message_id", F_MessageId, 0},
    {"mplay_message_value", F_MessageValue, 0},
    {"mplay_message_player", F_MessagePlayer, 0},
    {"mplay_message_name", F_MessageName, 0},
    {"mplay_message_count", F_MessageCount, 1},
    {"mplay_message_clear", F_MessageClear, 1},
    {"mplay_ipaddress", F_IpAddress, 0},
};
} // namespace

// Registers the names only; the layer itself is not started here.
void Function_DPlay_Init()
{
    Function_AddAll(kDPlayFunctions);
}
