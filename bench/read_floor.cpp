// SPDX-License-Identifier: Apache-2.0
// The floor any checker stands on: one process that finds every HTML file below a folder and
// reads each one whole, once (open, read, close), and nothing else. bench/run times it beside
// `tidewright check` on the same site, warm cache, and prints the ratio.
//
//   read_floor DIR      prints the files and bytes read
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsHtmlName(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && (std::strcmp(dot, ".html") == 0 || std::strcmp(dot, ".htm") == 0);
}

// Every HTML file below `folder`, through links too, as `find -L` would list them.
void Collect(const std::string& folder, std::vector<std::string>& files) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' &&
            (entry->d_name[1] == '\0' || (entry->d_name[1] == '.' && entry->d_name[2] == '\0')))
            continue;
        std::string path = folder + "/" + entry->d_name;
        unsigned char type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat st;
            if (::stat(path.c_str(), &st) != 0) continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            Collect(path, files);
        else if (type == DT_REG && IsHtmlName(entry->d_name))
            files.push_back(std::move(path));
    }
    ::closedir(dir);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: read_floor DIR\n");
        return 2;
    }
    std::vector<std::string> files;
    Collect(argv[1], files);
    std::vector<char> buffer;
    unsigned long long bytes = 0, sum = 0;
    for (const std::string& path : files) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            if (buffer.size() < static_cast<std::size_t>(st.st_size) + 1)
                buffer.resize(static_cast<std::size_t>(st.st_size) + 1);
            ssize_t got = 0;
            std::size_t at = 0;
            while ((got = ::read(fd, buffer.data() + at, buffer.size() - at)) > 0)
                at += static_cast<std::size_t>(got);
            bytes += at;
            if (at > 0) sum += static_cast<unsigned char>(buffer[at - 1]);  // the bytes are used
        }
        ::close(fd);
    }
    std::printf("%zu files %llu bytes (%llu)\n", files.size(), bytes, sum);
    return 0;
}
