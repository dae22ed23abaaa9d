// tests/fixtures/expected.txt: one line per fixture, "name key=value ...".
#pragma once

#include <cctype>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "common/paths.h"

namespace zunt_test {

struct Fixture {
    std::string name;
    std::map<std::string, std::string> values;

    bool Has(const std::string &key) const { return values.count(key) != 0; }
    std::string Get(const std::string &key) const
    {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
    long Int(const std::string &key, long otherwise = -1) const
    {
        return Has(key) ? std::stol(Get(key)) : otherwise;
    }
    // The committed file: the fixtures folder, or the samples folder for the sample clip.
    std::string Path() const
    {
        std::string fixture = FixturePath(name);
        if (std::ifstream(fixture).good())
            return fixture;
        return std::string(ZUNT_SAMPLES) + "/" + name;
    }
};

// FFmpeg's stream specifier of the video the program reads: in a transport
// stream the video PID of the program it chose (key "pid"), which need not
// be FFmpeg's first video stream; else the first video stream.
inline std::string VideoStream(const Fixture &f) { return f.Has("pid") ? "i:0x" + f.Get("pid") : "v:0"; }

// What a failing test prints for its fixture.
inline void PrintTo(const Fixture &f, std::ostream *os) { *os << f.name; }

// The fixture's name as a test name may spell it (letters, digits, '_').
inline std::string TestName(const Fixture &f)
{
    std::string name = f.name;
    for (char &ch : name)
        if (!isalnum((unsigned char)ch))
            ch = '_';
    return name;
}

inline std::vector<Fixture> LoadFixtures()
{
    std::vector<Fixture> all;
    std::ifstream in(std::string(ZUNT_FIXTURES) + "/expected.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        Fixture f;
        words >> f.name;
        std::string kv;
        while (words >> kv) {
            size_t eq = kv.find('=');
            if (eq != std::string::npos)
                f.values[kv.substr(0, eq)] = kv.substr(eq + 1);
        }
        all.push_back(f);
    }
    return all;
}

}  // namespace zunt_test
