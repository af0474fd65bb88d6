/*
 * Answers multiplayer calls as if no connection could be made. Calls that connect, join, send or
 * receive return false, counts and searches return 0, and calls that end or clear something do
 * nothing. The shared state is g_DPlay, which DPlay_SetSessionMode and DPlay_Reset write and the
 * message id and player calls read.
 */
#include "Files/DPlay/DPlay.h"

#include "Files/Base/Base.h"

DPlayState g_DPlay;

bool DPlay_InitIPX()
{
    return false;
}
bool DPlay_InitTCPIP(const char*)
{
    return false;
}
bool DPlay_InitModem(const char*, const char*)
{
    return false;
}
bool DPlay_InitSerial(int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return false;
}
void DPlay_End() {}
void DPlay_SetSessionMode(bool move)
{
    g_DPlay.sessionMode = move;
}
bool DPlay_SessionCreate(const char*, int32_t, const char*)
{
    return false;
}
int32_t DPlay_SessionFind()
{
    return 0;
}
const char* DPlay_SessionName(int32_t)
{
    // A string literal, so it must not be freed, unlike the result of DPlay_MessageName.
    return "";
}
bool DPlay_SessionJoin(int32_t, const char*)
{
    return false;
}
void DPlay_SessionEnd() {}
int32_t DPlay_PlayerFind()
{
    return 0;
}
const char* DPlay_PlayerName(int32_t)
{
    return "";
}
int32_t DPlay_PlayerId(int32_t)
{
    return 0;
}
bool DPlay_DataWrite(int32_t, double)
{
    return false;
}
double DPlay_DataRead(int32_t)
{
    return 0.0;
}
void DPlay_DataMode(bool) {}
bool DPlay_MessageSend(int32_t, int32_t, double)
{
    return false;
}
bool DPlay_MessageSendToName(const char*, int32_t, double)
{
    return false;
}
bool DPlay_MessageSendGuaranteed(int32_t, int32_t, double)
{
    return false;
}
bool DPlay_MessageSendGuaranteedToName(const char*, int32_t, double)
{
    return false;
}
bool DPlay_MessageReceive(int32_t)
{
    return false;
}
bool DPlay_MessageReceiveFromName(const char*)
{
    return false;
}
int32_t DPlay_MessageId()
{
    // Since no message arrives, this stays at its initial 0.
    return g_DPlay.messageId;
}
double DPlay_MessageValue()
{
    return 0.0;
}
int32_t DPlay_MessagePlayer()
{
    return g_DPlay.messagePlayer;
}
char* DPlay_MessageName()
{
    return VL_STRDUP("(unknown)");
}
int32_t DPlay_MessageCount(int32_t)
{
    return 0;
}
void DPlay_MessageClear(int32_t) {}
const char* DPlay_IpAddress()
{
    return "";
}
void DPlay_Reset()
{
    // Puts the fields back to the initializers in DPlayState, session mode included.
    g_DPlay = DPlayState();
}
