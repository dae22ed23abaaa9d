// zunt-cli as the shell expects a program to behave: the system's texts for
// files it cannot open, help for every verb, write errors on standard output
// and PNG images under a .png name.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/paths.h"
#include "common/run_command.h"
#include "common/temp_file.h"

using namespace zunt_test;

namespace {

// Runs the program through a shell and judges it by its exit status, the text on its two output
// streams and the files it leaves. Cli puts the program's path before the arguments and Sample
// supplies the quoted clip. VerbNames takes the verbs from the program's own help, so the help
// test also covers verbs added later, while PngPixels has FFmpeg decode PNG output for comparison
// with a TGA of the same frame.
std::string Cli(const std::string &args) { return std::string(ZUNT_CLI) + " " + args; }
std::string Sample() { return Quote(SamplePath()); }

TEST(CliErrors, AFileThatCannotBeOpenedGetsTheSystemsText)
{
    TempDir dir;
    std::string locked = dir.Write("locked.mpg", {0, 0, 1, 0xB3});
    chmod(locked.c_str(), 0);
    struct {
        std::string path, text;
    } cases[] = {
        {dir.File("none.mpg"), "No such file or directory"},
        {"/etc/passwd/clip.mpg", "Not a directory"},
        {locked, "Permission denied"},  // not for root, who reads it anyway
    };
    for (const auto &c : cases) {
        if (c.text == "Permission denied" && geteuid() == 0)
            continue;
        for (std::string args : {"info ", "list ", "sheet ", "demux ", "frame "}) {
            // The right side is built before args changes, so the comparison still sees the bare
            // verb. Only frame needs a picture number and an output name.
            args += Quote(c.path) + (args == "frame " ? " 0 " + Quote(dir.File("out.tga")) : "");
            CommandResult r = RunCommand(Cli(args));
            EXPECT_EQ(r.status, 1) << args;
            EXPECT_EQ(r.err, "zunt-cli: " + c.path + ": " + c.text + "\n") << args;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("out.tga")));
}

TEST(CliErrors, StandardInputIsRefusedWithAClearText)
{
    for (const char *args : {"info -", "list --json -", "demux -"}) {
        // A valid clip is on standard input, so the refusal must come from the dash and not from
        // empty or bad data.
        CommandResult r = RunCommand(Cli(args) + " < " + Sample());
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_NE(r.err.find("zunt-cli: -: standard input is not read"), std::string::npos) << args << r.err;
    }
}

// A result cut by a full disk must not look whole to the script reading it.
TEST(CliErrors, AWriteErrorOnStandardOutputIsAnError)
{
    for (const char *verb : {"info", "info --json", "list", "list --json", "sheet"}) {
        // The redirection is inside the quoted command, so the inner shell applies it to zunt-cli
        // itself. Writes to /dev/full fail with "No space left on device".
        CommandResult r = RunCommand("sh -c " + Quote(Cli(verb) + " " + Sample() + " > /dev/full"));
        EXPECT_EQ(r.status, 1) << verb;
        EXPECT_NE(r.err.find("zunt-cli: write error on standard output: No space left on device"), std::string::npos)
            << verb << ": " << r.err;
    }
}

TEST(CliErrors, InfoWarningIsOnStandardErrorToo)
{
    CommandResult r = RunCommand(Cli("info --json " + Sample()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, " Missing Endcode\n");
    EXPECT_NE(r.out.find("\"message\": \" Missing Endcode\""), std::string::npos);
}

// The verbs as the program's own help lists them.
std::vector<std::string> VerbNames()
{
    std::vector<std::string> names;
    std::istringstream lines(RunCommand(Cli("--help")).out);
    std::string line;
    // A verb line is indented by exactly two spaces and does not go on with a dash. In "  info
    // FILE" the next space is at 6, so 6 - 2 = 4 characters are taken, giving "info".
    while (std::getline(lines, line))
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != '-')
            names.push_back(line.substr(2, line.find(' ', 2) - 2));
    return names;
}

TEST(CliHelp, EveryVerbExplainsItselfAndItsOptions)
{
    std::vector<std::string> verbs = VerbNames();
    // Without this fixed list, help text that yields no verbs would leave the loop below with
    // nothing to check, and the test would pass.
    for (const char *verb : {"info", "list", "sheet", "frame", "frames", "demux"})
        EXPECT_NE(std::find(verbs.begin(), verbs.end(), verb), verbs.end()) << verb << " not in --help";
    for (const std::string &verb : verbs) {
        for (const char *flag : {"--help", "-h"}) {
            // Help wins over missing arguments and stands anywhere before "--".
            CommandResult r = RunCommand(Cli(verb + " FILE " + flag));
            EXPECT_EQ(r.status, 0) << verb << " " << flag << ": " << r.err;
            // rfind with position 0 tests for a prefix. The space after the verb keeps "frame"
            // from matching the usage of "frames".
            EXPECT_EQ(r.out.rfind("usage: zunt-cli " + verb + " ", 0), 0u) << r.out;
            // Each option the usage line names is explained below it.
            size_t open = r.out.find('['), close = r.out.find(']');
            // A missing bracket gives npos, which fails one of the two comparisons, so a verb
            // without options is skipped. Brackets below the usage line do not count.
            if (open < close && close < r.out.find('\n')) {
                std::istringstream options(r.out.substr(open + 1, close - open - 1));
                std::string option;
                while (options >> option) {
                    if (option[0] == '-') {  // not an option's argument ("--png FILE.png")
                        EXPECT_NE(r.out.find("\n  " + option + " "), std::string::npos) << verb << " " << option;
                    }
                }
            }
        }
    }
    CommandResult wrong = RunCommand(Cli("info"));
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("usage: zunt-cli info"), std::string::npos) << wrong.err;
}

// The pixels of a PNG as FFmpeg reads them, blue-green-red like a TGA's.
std::vector<uint8_t> PngPixels(const std::string &png, const std::string &raw)
{
    // -y lets the second pass of the caller's loop overwrite the raw file of the first.
    RunCommand("ffmpeg -v error -y -i " + Quote(png) + " -f rawvideo -pix_fmt bgr24 " + Quote(raw));
    return ReadAll(raw);
}

TEST(CliPng, APngNameGetsAPngWithTheTgasPixels)
{
    TempDir dir;
    // The upper-case name checks that the extension is matched without regard to case.
    for (std::string name : {"f.png", "F.PNG"}) {
        std::string png = dir.File(name), tga = dir.File("f.tga");
        ASSERT_EQ(RunCommand(Cli("frame " + Sample() + " 7 " + Quote(png))).status, 0);
        ASSERT_EQ(RunCommand(Cli("frame " + Sample() + " 7 " + Quote(tga))).status, 0);
        std::vector<uint8_t> bytes = ReadAll(png), tgaBytes = ReadAll(tga);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "\x89PNG\r\n\x1a\n") << name;
        EXPECT_LT(bytes.size(), tgaBytes.size() / 2) << name;
        // The TGA header takes 18 bytes. The rest must equal FFmpeg's output byte for byte, so row
        // order matters as well as colour.
        std::vector<uint8_t> pixels(tgaBytes.begin() + 18, tgaBytes.end());
        EXPECT_TRUE(PngPixels(png, dir.File("png.raw")) == pixels) << name;
    }
    ASSERT_EQ(RunCommand(Cli("frames --png " + Sample() + " 6 7 " + Quote(dir.path()))).status, 0);
    std::vector<uint8_t> tgaBytes = ReadAll(dir.File("f.tga"));
    // f.tga still holds frame 7 from the loop above, so it serves as the reference for the second
    // file of the range 6 to 7.
    EXPECT_TRUE(PngPixels(dir.File("000007.png"), dir.File("s.raw")) ==
                std::vector<uint8_t>(tgaBytes.begin() + 18, tgaBytes.end()));
    EXPECT_TRUE(std::filesystem::exists(dir.File("000006.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("000006.tga")));
}

}  // namespace
