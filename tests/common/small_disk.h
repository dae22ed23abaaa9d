// A folder on a tmpfs of a few kilobytes, to see what a full disk does.
// Mounting needs root; without it the folder is not available.
#pragma once

#include <string>
#include <sys/mount.h>

#include "common/temp_file.h"

namespace zunt_test {

class SmallDisk {
public:
    explicit SmallDisk(size_t bytes)
    {
        std::string options = "size=" + std::to_string(bytes);
        mounted_ = mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            umount(dir_.path().c_str());
    }
    bool available() const { return mounted_; }
    std::string File(const std::string &name) const { return dir_.File(name); }
    const std::string &path() const { return dir_.path(); }

private:
    TempDir dir_;
    bool mounted_ = false;
};

}  // namespace zunt_test
