// zunt-cli: the viewer's jobs without a window, for scripts.

#include <cstdio>
#include <cstring>

#include "analysis/analysis.h"
#include "cli/verbs.h"

std::vector<Verb> &Verbs()
{
    static std::vector<Verb> verbs;
    return verbs;
}

static void Usage(FILE *to)
{
    fprintf(to, "usage: zunt-cli VERB ARGUMENTS\n\nverbs:\n");
    for (const Verb &v : Verbs())
        fprintf(to, "  %-7s %-26s %s\n", v.name, v.usage, v.summary);
    fprintf(to, "  --help  %-26s %s\n", "", "show this text");
}

int main(int argc, char **argv)
{
    if (argc >= 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        Usage(stdout);
        return 0;
    }
    if (argc < 2) {
        fprintf(stderr, "zunt-cli: missing verb\n");
        Usage(stderr);
        return 2;
    }
    for (const Verb &v : Verbs()) {
        if (strcmp(argv[1], v.name))
            continue;
        if (argc - 2 != v.arguments) {
            fprintf(stderr, "zunt-cli: %s takes %s\n", v.name, v.usage);
            return 2;
        }
        // The log file belongs to the window program.
        logEnabled = false;
        return v.run(argv + 2);
    }
    fprintf(stderr, "zunt-cli: unknown verb '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
}
