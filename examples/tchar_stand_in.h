/* tchar_stand_in.h: _T where there is no <tchar.h>. Without _UNICODE, which the example
 * does not define, <tchar.h> leaves a literal as it is, and so does this. */
#ifndef TCHAR_STAND_IN_H
#define TCHAR_STAND_IN_H

#define _T(text) text

#endif
