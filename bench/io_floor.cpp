// io_floor SRC DEST: the least a conversion must do to a file, loaded and written as quillet
// does it: text mode, one read into a zero-filled buffer of twice the size, one write.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: io_floor SRC DEST\n", stderr);
        return 2;
    }
    FILE* in = std::fopen(argv[1], "r");
    if (in == nullptr || std::fseek(in, 0, SEEK_END) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    const long size = std::ftell(in);
    std::rewind(in);
    const auto bytes = static_cast<size_t>(size);
    char* buffer = static_cast<char*>(std::calloc(2 * bytes + 1, 1));
    if (size < 0 || buffer == nullptr || std::fread(buffer, 1, bytes, in) != bytes) {
        std::perror(argv[1]);
        return 1;
    }
    std::fclose(in);

    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr || std::fwrite(buffer, 1, bytes, out) != bytes || std::fclose(out) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    std::free(buffer);
    return 0;
}
