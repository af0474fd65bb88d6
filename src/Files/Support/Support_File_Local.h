// System side of the file helpers, implemented in Linux/Support_FileM.cpp.
// Only Support_File.cpp includes this.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// fopen that refuses folders: a folder is never a file to read or write.
FILE* FileM_OpenFile(const char* path, const char* mode);
// The process's current directory; false when the system cannot give it.
bool FileM_CurrentDirectory(std::string* out);
// When path does not exist as written, each '/'-separated component after the
// first `keep` bytes that is missing is replaced by the one entry of its folder
// that matches it ignoring ASCII case; with no match, or more than one, the rest
// stays as written.
void FileM_MatchCase(std::string* path, size_t keep);

// Byte comparison with ASCII letters folded; bytes of 128 and above must be equal.
inline bool FileM_SameIgnoringCase(const char* a, const char* b)
{
    auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
    for (;; ++a, ++b)
    {
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
        if (!*a) return true;
    }
}
