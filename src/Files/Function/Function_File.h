// File services of the script library that the foundation also needs.
#pragma once

// Creates the folder that would hold path (the text before its last backslash,
// else its last slash) with its missing parents. False when the path has no
// separator, is longer than 2,047 bytes, or the folder cannot be made.
bool Directory_CreateForFile(const char* path);
