// The extension package records: their defaults and what they own.
#include "Files/Extension/Extension_Class.h"

#include "Files/Base/Base.h"

#include <cstdio>

CExtensionFunction::CExtensionFunction()
{
    // Slots beyond the arguments a game file lists keep this type.
    for (int32_t& t : argTypes) t = EXTENSION_TYPE_REAL;
}

CExtensionFunction::~CExtensionFunction()
{
    VL_FREE(name);
    VL_FREE(externalName);
    VL_FREE(script);
}

CExtensionConstant::~CExtensionConstant()
{
    VL_FREE(name);
    VL_FREE(value);
}

CExtensionFile::~CExtensionFile()
{
    VL_FREE(fileName);
    VL_FREE(initName);
    VL_FREE(finalName);
}

CExtensionPackage::CExtensionPackage()
{
    // Sixteen bytes hold "temp", the longest 32-bit number with its sign (11 characters) and the
    // terminator, so the name is not cut.
    char text[16];
    std::snprintf(text, sizeof text, "temp%d", Random_Int(999));
    folder = VL_STRDUP(text);
}

CExtensionPackage::~CExtensionPackage()
{
    VL_FREE(name);
    VL_FREE(folder);
}
