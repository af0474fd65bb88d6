// The dialogs on SDL: a button box through SDL's message box, and a minimal
// input box of our own, since SDL has none: the text is typed into the game
// window and shown in its title bar while the box is open.
#include "Host/Window/HostWindow.h"
#include "Host/Window/HostWindow_Local.h"

#include <SDL.h>

#include <cstring>
#include <string>

int HostWindow_ButtonBox(const char* title, const char* text, const char* const labels[], int count)
{
    if (HostWindow_IsHeadless() || HostWindow_Backend() != HOSTWINDOW_SDL || count <= 0 || count > 4)
        return -1;
    SDL_MessageBoxButtonData buttons[4];
    for (int i = 0; i < count; ++i) buttons[i] = {0, i, labels[i]};
    SDL_MessageBoxData data = {};
    data.flags = SDL_MESSAGEBOX_ERROR;
    data.title = title ? title : "";
    data.message = text ? text : "";
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return -1;
    return pressed;
}

int HostWindow_InputBox(const char* title, const char* prompt, char* text, int32_t size, bool masked)
{
    if (!text || size <= 0) return 0;
    SDL_Window* window = static_cast<SDL_Window*>(HostWindow_NativeHandle());
    if (HostWindow_IsHeadless() || HostWindow_Backend() != HOSTWINDOW_SDL || !window) return 0;
    std::string typed(text);
    std::string oldTitle = SDL_GetWindowTitle(window);
    auto show = [&]
    {
        std::string t = std::string(title ? title : "") + " - " + (prompt ? prompt : "") + " " +
                        (masked ? std::string(typed.size(), '*') : typed) + "_";
        SDL_SetWindowTitle(window, t.c_str());
    };
    SDL_StartTextInput();
    show();
    int result = -1;
    while (result < 0)
    {
        SDL_Event e;
        if (!SDL_WaitEventTimeout(&e, 100)) continue;
        if (e.type == SDL_QUIT)
        {
            SDL_PushEvent(&e); // the game sees the quit once the box is gone
            result = 0;
        }
        else if (e.type == SDL_TEXTINPUT)
        {
            if (typed.size() + std::strlen(e.text.text) < static_cast<size_t>(size)) typed += e.text.text;
            show();
        }
        else if (e.type == SDL_KEYDOWN)
        {
            SDL_Keycode k = e.key.keysym.sym;
            if (k == SDLK_RETURN || k == SDLK_KP_ENTER)
                result = 1;
            else if (k == SDLK_ESCAPE)
                result = 0;
            else if (k == SDLK_BACKSPACE && !typed.empty())
            {
                // Drop one whole UTF-8 character.
                size_t n = typed.size() - 1;
                while (n > 0 && (static_cast<unsigned char>(typed[n]) & 0xC0) == 0x80) --n;
                typed.erase(n);
                show();
            }
        }
    }
    SDL_StopTextInput();
    SDL_SetWindowTitle(window, oldTitle.c_str());
    if (result == 1) std::memcpy(text, typed.c_str(), typed.size() + 1);
    return result;
}
