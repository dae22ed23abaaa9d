// zunt-cli on the committed transport streams: the labels carry ffprobe's
// picture types, info its count, the sheet names the container.

#include <gtest/gtest.h>

#include <sstream>

#include "common/expected.h"
#include "common/run_command.h"

using namespace zunt_test;

namespace {

std::string Cli(const std::string &args) { return std::string(ZUNT_CLI) + " " + args; }

TEST(CliTransport, ListInfoAndSheetOfEveryTransportStream)
{
    int seen = 0;
    for (const Fixture &f : LoadFixtures()) {
        if (f.Get("kind") != "ts")
            continue;
        SCOPED_TRACE(f.name);
        seen++;
        CommandResult list = RunCommand(Cli("list " + Quote(f.Path())));
        EXPECT_EQ(list.status, 0) << list.err;
        // Each label's type letter ("NNNNN:T  m:ss:ff"), in display order.
        std::string types;
        std::istringstream lines(list.out);
        for (std::string line; std::getline(lines, line);)
            types += line.size() > 6 ? line[6] : '?';
        EXPECT_EQ(types, f.Get("ffprobe"));
        CommandResult info = RunCommand(Cli("info " + Quote(f.Path())));
        EXPECT_NE(info.out.find("\npicCount: " + std::to_string(f.Get("ffprobe").size()) + "\n"), std::string::npos)
            << info.out;
        EXPECT_NE(info.out.find("\nhasAudio: " + f.Get("audio") + "\n"), std::string::npos) << info.out;
        CommandResult sheet = RunCommand(Cli("sheet " + Quote(f.Path())));
        char pid[64];
        snprintf(pid, sizeof pid, "\nTransport stream, PID 0x%04X\n", (unsigned)std::stoul(f.Get("pid"), nullptr, 16));
        EXPECT_NE(sheet.out.find(pid), std::string::npos) << sheet.out;
    }
    EXPECT_GE(seen, 5);
}

}  // namespace
