// quillet-lcmap: writes the construct map of each source file.
int main()
{
    return 0;
}
