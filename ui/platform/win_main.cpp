// The program's entry point: a Qt application around the application
// object's InitInstance.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "present/build_version.h"
#include "ui/platform/app.h"
#include "ui/platform/command_line.h"

namespace {

// --help and --version are answered before Qt starts, so that they need no
// display; a mistake is reported after Qt has taken its own options.
int Answer(const CommandLine &line)
{
    switch (line.action) {
    case CommandLine::help: fputs(kZuntUsage, stdout); return 0;
    case CommandLine::version: printf("zunt %s\n", kBuildVersion); return 0;
    case CommandLine::mistake: fprintf(stderr, "zunt: %s\n", line.error.c_str()); return 2;
    default: return -1;
    }
}

// Qt's own options (-platform, -style ...) are not ours to refuse.
bool MayBeQtOption(const CommandLine &line) { return line.action == CommandLine::mistake; }

}  // namespace

int AfxWinMain(int argc, char **argv)
{
    QApplication qt(argc, argv);
    CWinApp *app = AfxGetApp();
    if (!app)
        return 1;
    // Qt has taken its own options out of argv. The name stays the bytes it
    // is: through a QString a name that is not UTF-8 would change.
    CommandLine line = ParseCommandLine(argc, argv);
    if (line.action != CommandLine::run)
        return Answer(line);
    if (!line.ignored.empty())
        fprintf(stderr, "zunt: one file at a time: loading %s, not the %zu after it\n", line.file.c_str(),
                line.ignored.size());
    std::string file = line.file;
    app->m_lpCmdLine = file.c_str();
    if (!app->InitInstance())
        return app->ExitInstance();
    int status = qt.exec();
    app->ExitInstance();
    return status;
}

int main(int argc, char **argv)
{
    CommandLine line = ParseCommandLine(argc, argv);
    if (!MayBeQtOption(line) && line.action != CommandLine::run)
        return Answer(line);
    return AfxWinMain(argc, argv);
}
