// io_floor [--huge-pages] SRC DEST: the least a conversion must do to a file, loaded and written
// as quillet does it: text mode, one read into a zero-filled buffer of twice the size, one
// write. With --huge-pages the buffer is mapped as quillet maps a large one, as huge pages
// where the platform offers them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "memory_calls.h"

int main(int argc, char** argv)
{
    const bool hugePages = argc == 4 && std::strcmp(argv[1], "--huge-pages") == 0;
    if (argc != 3 && !hugePages) {
        std::fputs("usage: io_floor [--huge-pages] SRC DEST\n", stderr);
        return 2;
    }
    const char* const src = argv[argc - 2];
    const char* const dest = argv[argc - 1];
    FILE* in = std::fopen(src, "r");
    if (in == nullptr || std::fseek(in, 0, SEEK_END) != 0) {
        std::perror(src);
        return 1;
    }
    const long size = std::ftell(in);
    std::rewind(in);
    const auto bytes = static_cast<size_t>(size);
    const size_t capacity = 2 * bytes + 1;
    char* buffer =
        hugePages ? mapHugeBlock(capacity) : static_cast<char*>(std::calloc(capacity, 1));
    if (hugePages && buffer == nullptr) {
        std::fputs("io_floor: huge pages are not offered here\n", stderr);
        return 1;
    }
    if (size < 0 || buffer == nullptr || std::fread(buffer, 1, bytes, in) != bytes) {
        std::perror(src);
        return 1;
    }
    std::fclose(in);

    FILE* out = std::fopen(dest, "w");
    if (out == nullptr || std::fwrite(buffer, 1, bytes, out) != bytes || std::fclose(out) != 0) {
        std::perror(dest);
        return 1;
    }
    if (hugePages)
        unmapHugeBlock(buffer, capacity);
    else
        std::free(buffer);
    return 0;
}
