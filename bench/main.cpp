// zunt_bench [benchmark flags] --streams=DIR [--table=FILE]

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/analysis.h"
#include "bench/results_table.h"
#include "bench/streams.h"

int main(int argc, char **argv)
{
    // Takes the library's own flags out of argv, so that the loop below sees only the rest and can
    // reject what it does not know.
    benchmark::Initialize(&argc, argv);
    std::string table;
    for (int i = 1; i < argc; i++) {
        if (!strncmp(argv[i], "--streams=", 10))
            streamDir = argv[i] + 10;
        else if (!strncmp(argv[i], "--table=", 8))
            table = argv[i] + 8;
        else {
            fprintf(stderr, "zunt_bench: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    // The environment variable counts only when no --streams gave a folder.
    if (streamDir.empty() && getenv("ZUNT_BENCH_STREAMS"))
        streamDir = getenv("ZUNT_BENCH_STREAMS");
    if (streamDir.empty()) {
        fprintf(stderr, "zunt_bench: give --streams=DIR (made by scripts/make_bench_streams.sh)\n");
        return 2;
    }
    SetLogEnabled(false);  // no protokol.txt beside the benchmark
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Written after the run because the benchmarks add their rows while they run; a table that
    // cannot be written makes the exit status 1.
    if (!table.empty() && !WriteResultsTable(table)) {
        fprintf(stderr, "zunt_bench: cannot write %s\n", table.c_str());
        return 1;
    }
    return 0;
}
