#include "Files/Room/Room_Main.h"

#include "Files/Graphics/Graphics.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"

// Until the room is drawn through its views, drawing clears the screen to the room's colour.
void Room_Draw()
{
    if (CurrentRoom && CurrentRoom->show_colour) GR_Clear(static_cast<uint32_t>(CurrentRoom->colour));
}
void Room_AdjustWindow() {}
