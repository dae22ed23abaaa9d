// The version of this build, "0.9+git123" (the release and the commits it
// is built from), as --version, the about box and the package show it.
#pragma once

extern const char kBuildVersion[];
