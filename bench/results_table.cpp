/*
 * Gathers rows in memory in the order they are added, then writes them all as one Markdown table.
 * Cells are written unescaped, so their text must hold no '|' or line break.
 */
#include "bench/results_table.h"

#include <cstdio>
#include <vector>

namespace {

std::vector<ResultRow> rows;

const char *VerdictText(Verdict v)
{
    switch (v) {
    case Verdict::holds: return "yes";
    case Verdict::fails: return "**no**";
    default: return "—";
    }
}

}  // namespace

void AddResult(const ResultRow &row)
{
    rows.push_back(row);
}

std::string Format(const char *format, double value)
{
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

bool WriteResultsTable(const std::string &path)
{
    FILE *out = fopen(path.c_str(), "w");
    if (!out)
        return false;
    fprintf(out, "| Benchmark | Figure | Limit | Ratio | Target | Holds |\n");
    fprintf(out, "|---|---|---|---|---|---|\n");
    for (const ResultRow &r : rows)
        fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", r.what.c_str(), r.figure.c_str(), r.limit.c_str(),
                r.ratio.c_str(), r.target.c_str(), VerdictText(r.verdict));
    // Buffered text may reach the disk only here, so the close counts towards success.
    return fclose(out) == 0;
}
