// The message callback of a load that shows nothing: hand-made and damaged
// streams raise messages the tests check through the record, not on screen.
#pragma once

namespace zunt_test {

inline int Quiet(int, char *, const char *) { return 0; }

}  // namespace zunt_test
