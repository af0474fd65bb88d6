// Starting and ending the game and its rooms: what a room start creates and
// runs, what a room end keeps, persistent instances carried to the next
// room, persistent rooms stored for a later visit, and the requests that
// scripts make to change rooms or end the game.
#pragma once

#include <cstdint>

class CRoom;

extern CRoom* CurrentRoom;       // the running room; null before the first start and between rooms
extern int32_t CurrentRoomIndex; // index of the running room; 0
void Run_SetCurrentRoom(CRoom* room);
CRoom* Run_CurrentRoom();

void StartGame();
void EndGame();
void Room_Start(int32_t index, bool gameStart);
void Room_End(bool gameEnd);
void Run_FreeKeptInstances();
int32_t Run_KeptInstanceCount();
// The stored room of an index (the running one or a persistent one kept), or null.
CRoom* Run_StoredRoom(int32_t index);

// Requests acted on after the current frame's phase.
void Run_RoomGoto(int32_t room);
void Run_RoomGotoPrevious();
void Run_RoomGotoNext();
void Run_RoomRestart();
void Run_GameEnd();
void Run_GameRestart();
