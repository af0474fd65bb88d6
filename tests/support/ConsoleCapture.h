// Collects everything written to the program's console while it lives.
#pragma once

#include "Files/Base/Console.h"

#include <string>

namespace vl_test
{
class ConsoleCapture
{
public:
    // The tap is given this object's address, which is why copying is deleted below: destroying a
    // copy would clear the tap while the first object still collects.
    ConsoleCapture() { Console_SetTap(&ConsoleCapture::Tap, this); }
    ~ConsoleCapture() { Console_SetTap(nullptr, nullptr); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;
    const std::string& Text() const { return m_Text; }
    void Clear() { m_Text.clear(); }
    bool Has(const std::string& s) const { return m_Text.find(s) != std::string::npos; }

private:
    // Being static it has no object of its own; user carries the one the constructor passed.
    static void Tap(const char* text, void* user) { static_cast<ConsoleCapture*>(user)->m_Text += text; }
    std::string m_Text;
};
} // namespace vl_test
