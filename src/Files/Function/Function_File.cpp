#include "Files/Function/Function_File.h"

#include "Files/Support/Support_File.h"

#include <cstring>

bool Directory_CreateForFile(const char* path)
{
    if (!path) return false;
    char folder[2048];
    size_t n = std::strlen(path);
    // A longer name is refused: a cut name would be another folder.
    if (n >= sizeof folder) return false;
    std::memcpy(folder, path, n + 1);
    char* cut = std::strrchr(folder, '\\');
    if (!cut) cut = std::strrchr(folder, '/');
    if (!cut) return false;
    // A file directly under the root: the folder is the root itself.
    if (cut == folder) ++cut;
    *cut = 0;
    return Directory_Create(folder);
}
