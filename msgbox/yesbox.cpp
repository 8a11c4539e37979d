// yesbox: opens a console, shows one "YES" box, then serves its thread's
// message queue until the quit message arrives.
#ifdef _WIN32
#include <windows.h>
#else
#include "windows_layer.h"
#endif

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    AllocConsole();
    MessageBoxW(NULL, L"YES", L"YES", MB_OK);

    MSG msg;
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        // Taken and left alone: the loop only waits for the quit message.
    }
    return 0;
}
