/* greeting.h: the text macro _T that the conversion wraps literals in: <tchar.h>'s on
 * Windows, a stand-in of its own elsewhere. */
#ifndef GREETING_H
#define GREETING_H

#if defined(_WIN32)
#include <tchar.h>
#else
#include "tchar_stand_in.h"
#endif

#endif
