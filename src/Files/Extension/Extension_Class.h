// The records of an extension package: the package, its files, each file's
// functions (names game code calls, the names the library exports, their
// signature) and constants.
#pragma once

#include "Files/Platform/cARRAY.h"

#include <cstdint>

constexpr int32_t kExtension_MaxArgumentTypes = 16;
constexpr int32_t EXTENSION_TYPE_STRING = 1;
constexpr int32_t EXTENSION_TYPE_REAL = 2;
constexpr int32_t EXTENSION_KIND_CDECL = 12; // any other function kind is stdcall
constexpr int32_t EXTENSION_FILE_DLL = 1;    // a file whose functions are defined
constexpr int32_t EXTENSION_FILE_SCRIPTS = 2;

class CExtensionFunction
{
public:
    char* name = nullptr;         // the name game code calls (memory manager); null
    char* externalName = nullptr; // the name the library exports (memory manager); null
    int32_t kind = 0;             // calling convention: 12 cdecl, else stdcall; 0
    int32_t id = 0;               // id in the extension id space (function index 500,000 + id); 0
    int32_t argCount = -1;        // arguments; -1 any
    int32_t argTypes[kExtension_MaxArgumentTypes]; // EXTENSION_TYPE_* per argument; all real
    int32_t resultType = EXTENSION_TYPE_REAL;      // EXTENSION_TYPE_*; real
    char* script = nullptr; // script text (memory manager); never given by the game file; null

    CExtensionFunction();
    virtual ~CExtensionFunction();
    CExtensionFunction(const CExtensionFunction&) = delete;
    CExtensionFunction& operator=(const CExtensionFunction&) = delete;
};

class CExtensionConstant
{
public:
    char* name = nullptr;  // memory manager; null
    char* value = nullptr; // the value as text (memory manager); null

    CExtensionConstant() = default;
    virtual ~CExtensionConstant();
    CExtensionConstant(const CExtensionConstant&) = delete;
    CExtensionConstant& operator=(const CExtensionConstant&) = delete;
};

class CExtensionFile
{
public:
    char* fileName = nullptr; // the library's name in the game's folder (memory manager); null
    int32_t kind = 0; // EXTENSION_FILE_DLL, EXTENSION_FILE_SCRIPTS, or another that defines nothing; 0
    char* initName = nullptr;                   // initialisation function, "" for none (memory manager); null
    char* finalName = nullptr;                  // finalisation function, "" for none (memory manager); null
    cARRAY_CLASS<CExtensionFunction> functions; // owned; empty
    cARRAY_CLASS<CExtensionConstant> constants; // owned; empty (the game file gives none)

    CExtensionFile() = default;
    virtual ~CExtensionFile();
    CExtensionFile(const CExtensionFile&) = delete;
    CExtensionFile& operator=(const CExtensionFile&) = delete;
};

class CExtensionPackage
{
public:
    char* name = nullptr;   // memory manager; null
    char* folder = nullptr; // "temp" and a random number until the game file names it (memory manager)
    cARRAY_CLASS<CExtensionFile> files; // owned; empty

    // Draws one number of the game's random generator for the folder name.
    CExtensionPackage();
    virtual ~CExtensionPackage();
    CExtensionPackage(const CExtensionPackage&) = delete;
    CExtensionPackage& operator=(const CExtensionPackage&) = delete;
};
