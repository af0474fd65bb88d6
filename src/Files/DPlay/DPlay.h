// The multiplayer layer behind the mplay_* script functions. It holds no
// network code: connecting, sessions, players, shared data and messages all
// fail or report nothing, so a game written for several players runs alone.
#pragma once

#include <cstdint>

struct DPlayState
{
    bool sessionMode = false;     // the last mplay_session_mode; nothing reads it
    int32_t connectionStatus = 0; // always 0
    int32_t sessionStatus = 0;    // always 0
    int32_t messageId = 0;        // the current message's id; nothing sets it
    int32_t messagePlayer = 0;    // its player id; nothing sets it
};
extern DPlayState g_DPlay;

bool DPlay_InitIPX();
bool DPlay_InitTCPIP(const char* address);
bool DPlay_InitModem(const char* initString, const char* phoneNumber);
bool DPlay_InitSerial(int32_t port, int32_t baudRate, int32_t stopBits, int32_t parity, int32_t flowControl);
void DPlay_End();
void DPlay_SetSessionMode(bool move);
bool DPlay_SessionCreate(const char* name, int32_t playerCount, const char* playerName);
int32_t DPlay_SessionFind();
const char* DPlay_SessionName(int32_t index); // borrowed ""
bool DPlay_SessionJoin(int32_t index, const char* playerName);
void DPlay_SessionEnd();
int32_t DPlay_PlayerFind();
const char* DPlay_PlayerName(int32_t index); // borrowed ""
int32_t DPlay_PlayerId(int32_t index);
bool DPlay_DataWrite(int32_t index, double value);
double DPlay_DataRead(int32_t index);
void DPlay_DataMode(bool guaranteed);
bool DPlay_MessageSend(int32_t player, int32_t id, double value);
bool DPlay_MessageSendToName(const char* player, int32_t id, double value);
bool DPlay_MessageSendGuaranteed(int32_t player, int32_t id, double value);
bool DPlay_MessageSendGuaranteedToName(const char* player, int32_t id, double value);
bool DPlay_MessageReceive(int32_t player);
bool DPlay_MessageReceiveFromName(const char* player);
int32_t DPlay_MessageId();
double DPlay_MessageValue();
int32_t DPlay_MessagePlayer();
// The current message's player name: a new managed "(unknown)" every call,
// since the player list stays empty.
char* DPlay_MessageName();
int32_t DPlay_MessageCount(int32_t player);
void DPlay_MessageClear(int32_t player);
const char* DPlay_IpAddress(); // borrowed ""
void DPlay_Reset();
