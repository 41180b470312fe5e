// The floor under sheet-eval's comma-separated case (fileio_bench's
// BM_ImportCsv*): a plain program that maps the same file, reads each number
// with std::from_chars and prints it with std::to_chars, in the lines
// sheet-eval prints ("B7<TAB>number<TAB>12.5"). No workbook, no cells, no
// formats: what is left is the fixed cost of a process that reads and
// writes that much, which sheet-eval's time is measured against.
//
// Usage: csv-floor FILE > out. Fields that are not numbers are skipped.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>

namespace {

// The output, written in large blocks.
class Out {
public:
    ~Out() { Flush(); }
    char* Room(size_t n) {
        if (used_ + n > sizeof buf_) Flush();
        return buf_ + used_;
    }
    void Commit(char* end) { used_ = size_t(end - buf_); }
    void Flush() {
        for (size_t done = 0; done < used_;) {
            ssize_t n = write(1, buf_ + done, used_ - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        used_ = 0;
    }

private:
    char buf_[1 << 16];
    size_t used_ = 0;
};

char* PutColumn(char* p, unsigned column) {
    char letters[4];
    int n = 0;
    for (unsigned c = column + 1; c > 0; c = (c - 1) / 26) letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0) *p++ = letters[--n];
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: csv-floor FILE\n", stderr);
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
        std::fprintf(stderr, "csv-floor: cannot read %s\n", argv[1]);
        return 2;
    }
    const char* data = "";
    if (st.st_size > 0) {
        void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p == MAP_FAILED) return 2;
        data = static_cast<const char*>(p);
    }
    const char* end = data + st.st_size;
    Out out;
    unsigned row = 1, column = 0;
    for (const char* p = data; p < end;) {
        double value = 0;
        auto [next, error] = std::from_chars(p, end, value);
        if (error == std::errc()) {
            char* o = PutColumn(out.Room(64), column);
            o = std::to_chars(o, o + 8, row).ptr;
            for (const char* s = "\tnumber\t"; *s; ++s) *o++ = *s;
            o = std::to_chars(o, o + 32, value).ptr;
            *o++ = '\n';
            out.Commit(o);
            p = next;
        }
        while (p < end && *p != ',' && *p != '\n') ++p;
        if (p < end && *p == ',') {
            ++column;
        } else if (p < end) {
            ++row;
            column = 0;
        }
        if (p < end) ++p;
    }
    return 0;
}
