// greeting.cpp: says hello and shows a few characters.
#include <stdio.h>
#include "greeting.h"

static const char* const kName = "world"; // who is greeted

int main(void)
{
	// Say hello,
	// then show the tab character.
	printf("Hello, %s!\n", kName);
	putchar('\t');
	switch (kName[0]) {
	case 'w':
		puts("It starts with a w."); /* a block comment stays */
		break;
	}
	return 0;
}
