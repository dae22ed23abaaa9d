// Where the committed streams are: the fixtures folder and the sample clip.
#pragma once

#include <string>

namespace zunt_test {

inline std::string FixturePath(const std::string &name) { return std::string(ZUNT_FIXTURES) + "/" + name; }

inline std::string SamplePath() { return std::string(ZUNT_SAMPLES) + "/sample.mpg"; }

}  // namespace zunt_test
