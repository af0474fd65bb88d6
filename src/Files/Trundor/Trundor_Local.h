// Inside the start-up module only.
#pragma once

void Trundor_ResetFolders();
// A message box with Yes and No; headless it is a console line answered No.
bool Trundor_AskYesNo(const char* text);
