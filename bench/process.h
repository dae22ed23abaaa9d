// Programs timed as a script runs them: a process of their own, started and
// waited for, standard output and error to /dev/null.
#pragma once

#include <string>
#include <vector>

// Seconds from the start to the end of the process; a negative value when it
// could not start or did not exit with status 0.
double RunProcess(const std::vector<std::string> &argv);
// The folder of this benchmark program (its build folder's bench/).
std::string BenchProgramDir();
// The lines a program prints on standard output; empty when it fails.
std::vector<std::string> ProcessLines(const std::vector<std::string> &argv);
