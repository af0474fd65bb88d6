// The platform-service functions' seams on Linux: the browser (xdg-open,
// started with an argument vector, never a shell), the language from the
// locale variables, the display density and the network state.
#include "Files/Base/Console.h"
#include "Files/Function/Function_Local.h"
#include "Files/Function/Function_Platform.h"

#include <SDL.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The answer of Platform_DisplayDpi whenever SDL has no usable density to give.
constexpr double kDefaultDpi = 96;

struct PlatformMState
{
    Platform_UrlOpener opener = nullptr; // a test's opener in place of the browser; null
};
PlatformMState s_PlatformM;

// The language codes the games know.
const char* const kLanguages[] = {
    "af",  "sq", "gsw", "am",  "ar", "hy",  "as", "az",  "ba",  "eu",  "be",  "bn", "br",  "bg",  "ku",
    "chr", "ca", "zh",  "co",  "hr", "cs",  "da", "prs", "dv",  "nl",  "en",  "et", "fo",  "fil", "fi",
    "fr",  "fy", "gl",  "ka",  "de", "el",  "kl", "gu",  "ha",  "haw", "he",  "hi", "hu",  "is",  "ig",
    "id",  "iu", "ga",  "xh",  "zu", "it",  "ja", "kn",  "kk",  "kh",  "qut", "rw", "kok", "ko",  "ky",
    "lo",  "lv", "lt",  "dsb", "lb", "mk",  "ms", "ml",  "mt",  "mi",  "arn", "mr", "moh", "mn",  "ne",
    "no",  "oc", "or",  "ps",  "pl", "pt",  "ff", "pa",  "quz", "ro",  "rm",  "ru", "sah", "smn", "sa",
    "nso", "tn", "si",  "sk",  "sl", "es",  "sw", "sv",  "syr", "tg",  "tzm", "ta", "tt",  "te",  "th",
    "bo",  "ti", "tr",  "tk",  "uk", "hsb", "ur", "ug",  "uz",  "vi",  "cy",  "wo", "ii",  "yo",
};

// Unset, empty and "0" leave the browser on. Other text switches it off, even "false" or "00",
// since only the exact "0" is compared.
bool BrowserSwitchedOff()
{
    const char* v = std::getenv("VANTALOOM_NO_BROWSER");
    return v != nullptr && *v != 0 && std::strcmp(v, "0") != 0;
}
} // namespace

void Platform_SetUrlOpener(Platform_UrlOpener opener)
{
    s_PlatformM.opener = opener;
}

void Platform_OpenURL(const char* url)
{
    if (url == nullptr) return;
    // Comes before the environment switch, so a set opener still gets the address when the browser
    // is switched off.
    if (s_PlatformM.opener)
    {
        s_PlatformM.opener(url);
        return;
    }
    if (BrowserSwitchedOff())
    {
        g_pConsole->Output("Opening web pages is switched off: %s\n", url);
        return;
    }
    // Does not wait for the opener. Success means that it was started, not that a page was shown.
    if (!Function_StartProgram({"xdg-open", url}, false)) g_pConsole->Output("Cannot open %s\n", url);
}

const char* Platform_Language()
{
    const char* locale = nullptr;
    // The first variable that is not empty wins, in the order of precedence POSIX gives them for
    // messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char* v = std::getenv(name);
        if (v != nullptr && *v != 0)
        {
            locale = v;
            break;
        }
    }
    // No variable set counts as the C locale. The prefix test catches forms such as "C.UTF-8".
    if (locale == nullptr || std::strcmp(locale, "C") == 0 || std::strncmp(locale, "C.", 2) == 0 ||
        std::strcmp(locale, "POSIX") == 0)
        return "en"; // the C locale speaks English
    std::string code;
    // Stops at the first character that is not a small letter, so "de_DE.UTF-8" gives "de".
    for (const char* p = locale; *p >= 'a' && *p <= 'z'; ++p) code += *p;
    if (code == "nb" || code == "nn") code = "no"; // both written forms of Norwegian
    // Returns the table's own text and not code, which is gone once the function returns.
    for (const char* known : kLanguages)
        if (code == known) return known;
    return "--";
}

double Platform_DisplayDpi(bool vertical)
{
    // Without SDL's video part running there is no display to ask.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return kDefaultDpi;
    float diagonal = 0, horizontal = 0, upright = 0;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &upright) != 0) return kDefaultDpi;
    float dpi = vertical ? upright : horizontal;
    return dpi > 0 ? dpi : kDefaultDpi;
}

bool Platform_NetworkConnected()
{
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) return false;
    bool connected = false;
    // The list has one entry per address, so an interface can appear several times; the first
    // fitting entry ends the search.
    for (ifaddrs* a = all; a && !connected; a = a->ifa_next)
    {
        // getifaddrs may list an interface without an address.
        if (a->ifa_addr == nullptr) continue;
        int family = a->ifa_addr->sa_family;
        // This shows that a network interface is up and running with an IP address, not that the
        // internet can be reached.
        connected = (family == AF_INET || family == AF_INET6) && (a->ifa_flags & IFF_UP) &&
                    (a->ifa_flags & IFF_RUNNING) && !(a->ifa_flags & IFF_LOOPBACK);
    }
    // Freed from the head of the list, as a has moved on by now.
    freeifaddrs(all);
    return connected;
}
