/*
 * Prints a count of three items, then an empty line.
 */
#include  <stdio.h>  

int  main(void)   
{
    int  count = 3;    /* how  many */
        printf("%d  items\n", count);  
    puts("");
    return 0;
}
