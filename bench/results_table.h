// The Markdown table that scripts/bench.sh commits: every figure with its
// limit, the ratio and the target, from the same run.
#pragma once

#include <string>

enum class Verdict { holds, fails, none };

struct ResultRow {
    std::string what, figure, limit, ratio, target;
    Verdict verdict;
};

void AddResult(const ResultRow &row);
// Header and rows; false when the file cannot be written.
bool WriteResultsTable(const std::string &path);
std::string Format(const char *format, double value);
