/* greeting.cpp: says hello and shows a few characters. */
#include <stdio.h>
#include "greeting.h"

static const char* const kName = _T("world"); /* who is greeted */

int main(void)
{
	/* Say hello,
	 * then show the tab character. */
	printf(_T("Hello, %s!\n"), kName);
	putchar(_T('\t'));
	switch (kName[0]) {
	case _T('w'):
		puts(_T("It starts with a w.")); /* a block comment stays */
		break;
	}
	return 0;
}
