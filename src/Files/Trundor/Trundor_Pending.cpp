/*
 * Gives Code_Parser_Free an empty body, so calling it does nothing.
 */
#include "Files/Trundor/Trundor_Pending.h"

#include "Files/Trundor/Trundor_Window.h"

void Code_Parser_Free() {}
