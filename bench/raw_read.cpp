// The raw reader the command-line figures are held against: one read() of the whole file and a
// memchr count of its lines, nothing else. Prints the count so the work cannot be left out.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    const int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return 2;
    char* buf = static_cast<char*>(std::malloc(size_t(st.st_size) + 1));
    size_t got = 0;
    while (got < size_t(st.st_size)) {
        const ssize_t n = read(fd, buf + got, size_t(st.st_size) - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    size_t lines = 0;
    for (const char* p = buf; (p = static_cast<const char*>(std::memchr(p, '\n', size_t(buf + got - p))));
         ++p)
        ++lines;
    std::printf("%zu\n", lines);
    return 0;
}
