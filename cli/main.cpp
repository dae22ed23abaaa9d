// zunt-cli: the viewer's jobs without a window, for scripts.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "analysis/analysis.h"
#include "cli/verbs.h"
#include "present/build_version.h"

// The list is built on the first call, so code that runs during static initialisation can already
// use it, whatever the order of the files.
std::vector<Verb> &Verbs()
{
    static std::vector<Verb> verbs;
    return verbs;
}

bool VerbOptions::Has(const char *option) const
{
    for (const std::string &g : given_)
        if (g == option)
            return true;
    return false;
}

// values_ runs parallel to given_. The first match wins when an option is repeated; the pointer
// belongs to this object and is nullptr when the option was not given.
const char *VerbOptions::Value(const char *option) const
{
    for (size_t i = 0; i < given_.size(); i++)
        if (given_[i] == option)
            return values_[i].c_str();
    return nullptr;
}

// 0: v does not take option; 1: it does; 2: with an argument.
static int Takes(const Verb &v, const char *option)
{
    // The options string is both help text and syntax: a word after an option that does not start
    // with "--" is that option's argument. In "--list --size N", --list is followed by another
    // option and gives 1, while --size is followed by N and gives 2.
    std::istringstream names(v.options);
    std::string name, next;
    names >> name;
    while (!name.empty()) {
        next.clear();
        names >> next;
        bool argument = !next.empty() && next.compare(0, 2, "--") != 0;
        if (name == option)
            return argument ? 2 : 1;
        if (argument) {
            // Steps over the argument word. Clearing name first makes the loop end when no further
            // word follows.
            name.clear();
            names >> name;
        } else {
            name = next;
        }
    }
    return 0;
}

static void Usage(FILE *to)
{
    fprintf(to, "usage: zunt-cli VERB [OPTIONS] ARGUMENTS\n\nverbs:\n");
    for (const Verb &v : Verbs()) {
        std::string usage = v.usage;
        if (*v.options)
            usage = std::string("[") + v.options + "] " + usage;
        fprintf(to, "  %-7s %-34s %s\n", v.name, usage.c_str(), v.summary);
    }
    fprintf(to, "  --help  %-34s %s\n", "", "show this text (VERB --help: the verb's options)");
    // Padded to 32 instead of 34 because "--version " is two characters longer than "--help  ";
    // the summaries stay in one column.
    fprintf(to, "  --version %-32s %s\n", "", "show the program's version");
}

static std::string VerbUsage(const Verb &v)
{
    std::string usage = std::string("zunt-cli ") + v.name;
    if (*v.options)
        usage += " [" + std::string(v.options) + "]";
    return usage + " " + v.usage;
}

// VERB --help: its usage, what it does and what its options mean.
static void VerbHelp(const Verb &v)
{
    printf("usage: %s\n\n%s.\n", VerbUsage(v).c_str(), v.summary);
    if (*v.help)
        printf("\n%s", v.help);
    printf("\nOptions stand anywhere after the verb; -- ends them.\n"
           "Exit status: 0 done, 1 an error (its text on standard error), 2 a usage mistake.\n");
}

// Output that did not reach standard output (a full disk, a closed pipe)
// is an error like any other: a script must not take a cut result as whole.
static int CheckedStandardOutput(int status)
{
    // The flush brings out errors still hidden in the buffer, and ferror those of earlier writes.
    // Either one replaces the verb's own status with 1; EIO supplies a text when errno is not set.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        int error = errno;
        fprintf(stderr, "zunt-cli: write error on standard output: %s\n", strerror(error ? error : EIO));
        return 1;
    }
    return status;
}

static bool IsHelp(const char *arg) { return !strcmp(arg, "--help") || !strcmp(arg, "-h"); }

// Parses the command line and runs one verb. Returns the exit status: 2 for a usage mistake,
// otherwise 0 for help and version or whatever the verb returns.
static int Run(int argc, char **argv)
{
    if (argc >= 2 && IsHelp(argv[1])) {
        Usage(stdout);
        return 0;
    }
    // Accepted only as the sole argument; with more after it, it is looked up as a verb.
    if (argc == 2 && !strcmp(argv[1], "--version")) {
        printf("zunt-cli %s\n", kBuildVersion);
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
        // Options may stand anywhere after the verb; "--" ends them, so that
        // a file named like an option can still be given.
        VerbOptions options;
        std::vector<char *> args;
        bool optionsEnded = false;
        for (int i = 2; i < argc; i++) {
            if (!optionsEnded && !strcmp(argv[i], "--")) {
                optionsEnded = true;
            } else if (!optionsEnded && IsHelp(argv[i])) {
                // Help wins over a wrong number of arguments, since those are counted after the
                // loop, but not over a bad option further left.
                VerbHelp(v);
                return 0;
            } else if (!optionsEnded && !strncmp(argv[i], "--", 2)) {
                int takes = Takes(v, argv[i]);
                if (!takes) {
                    fprintf(stderr, "zunt-cli: %s does not take the option %s\n", v.name, argv[i]);
                    return 2;
                }
                // Checked before the value is taken, so that argv[++i] below stays within the
                // arguments.
                if (takes == 2 && i + 1 >= argc) {
                    fprintf(stderr, "zunt-cli: the option %s takes an argument\nusage: %s\n", argv[i],
                            VerbUsage(v).c_str());
                    return 2;
                }
                const char *option = argv[i];
                // Moving i past the value keeps it from being parsed itself, so even a value such
                // as --help or -- is taken literally.
                options.Add(option, takes == 2 ? argv[++i] : nullptr);
            } else {
                // Anything else is a plain argument, including a single "-" or a word with one
                // dash other than -h.
                args.push_back(argv[i]);
            }
        }
        // --list can change how many arguments a verb needs; a negative listArguments means that
        // it makes no difference.
        int wanted = v.listArguments >= 0 && options.Has("--list") ? v.listArguments : v.arguments;
        if ((int)args.size() != wanted) {
            fprintf(stderr, "zunt-cli: %s takes %s\nusage: %s\n", v.name, v.usage, VerbUsage(v).c_str());
            return 2;
        }
        // Ends the array with a null pointer, as in argv. It is added after the count check, which
        // would otherwise be one too high.
        args.push_back(nullptr);
        // The log file belongs to the window program.
        SetLogEnabled(false);
        // args and options are locals here, so the verb may use them only until it returns.
        return v.run(args.data(), options);
    }
    fprintf(stderr, "zunt-cli: unknown verb '%s'\n", argv[1]);
    Usage(stderr);
    return 2;
}

int main(int argc, char **argv) { return CheckedStandardOutput(Run(argc, argv)); }
