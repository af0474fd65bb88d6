// The program's entry point: everything else lives in the core library.
#include "Files/Trundor/Trundor_Statics.h"
#include "Files/Trundor/Trundor.h"

#include <filesystem>
#include <string>

namespace
{
// The command line as one text, each argument quoted when it holds a blank.
std::string JoinArguments(int argc, char** argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i)
    {
        std::string a = argv[i];
        bool quote = a.empty();
        for (unsigned char c : a) quote = quote || c <= 32;
        if (i) line += ' ';
        line += quote ? "\"" + a + "\"" : a;
    }
    return line;
}
} // namespace

int main(int argc, char** argv)
{
    std::error_code ec;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (ec || program.empty())
        program = std::filesystem::absolute(argc > 0 ? argv[0] : "vantaloom", ec).string();
    Statics_Init();
    int code = Vantaloom_Main(program.c_str(), JoinArguments(argc, argv).c_str());
    Statics_Exit();
    return code;
}
