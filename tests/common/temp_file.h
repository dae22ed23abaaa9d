// Temporary files and folders for tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace zunt_test {

// Owns a new folder from construction to destruction, so paths from File or Write must not be used
// after it is gone.
class TempDir {
public:
    TempDir()
    {
        // A writable array, because mkdtemp replaces the six X's in place.
        char pattern[] = "/tmp/zunt-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const { return path_ + "/" + name; }

    std::string Write(const std::string &name, const std::vector<uint8_t> &bytes) const
    {
        return WriteTo(File(name), bytes);
    }

    static std::string WriteTo(const std::string &p, const std::vector<uint8_t> &bytes)
    {
        FILE *f = fopen(p.c_str(), "wb");
        if (f) {
            // An empty vector still yields an empty file, since opening with "wb" has already
            // created or truncated it.
            if (!bytes.empty())
                fwrite(bytes.data(), 1, bytes.size(), f);
            fclose(f);
        }
        return p;
    }

private:
    std::string path_;
};

inline std::vector<uint8_t> ReadAll(const std::string &path)
{
    std::vector<uint8_t> bytes;
    FILE *f = fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same result as an empty one.
    if (!f)
        return bytes;
    uint8_t block[65536];
    size_t n;
    // Only the n bytes read are appended: 70000 bytes arrive as 65536, then 4464, then 0 ends the
    // loop.
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + n);
    fclose(f);
    return bytes;
}

// The names in a folder, hidden ones included, sorted.
inline std::vector<std::string> FolderNames(const std::string &dir)
{
    std::vector<std::string> names;
    for (auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename());
    // directory_iterator skips . and .. but promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zunt_test
