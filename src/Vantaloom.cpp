#include "Files/Base/Base_Statics.h"
#include "Files/Base/Console.h"

int main(int /*argc*/, char** /*argv*/)
{
    Statics_Init();
    g_pConsole->Output("vantaloom\n");
    Statics_Exit();
    return 0;
}
