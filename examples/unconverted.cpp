// unconverted.cpp: written before quillet's rules; see what quillet --check finds.
#include <stdio.h>

static const char* const kNone = "";  // nothing to add

int main(void)
{
	printf("Hello, %s!\r\n", "world");
	char mark = 'ab';
	if (mark != '\n') 
		puts(kNone);
	// return 1; /* the old way */
	return 0;
}
