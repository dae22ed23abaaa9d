// The program's entry point: a Qt application around the application
// object's InitInstance.
#include <QApplication>
#include <QFile>
#include <cstdio>
#include <cstring>

#include "ui/platform/app.h"

int AfxWinMain(int argc, char **argv)
{
    QApplication qt(argc, argv);
    CWinApp *app = AfxGetApp();
    if (!app)
        return 1;
    // Qt has taken its own options out of argv.
    QStringList args = QApplication::arguments();
    QByteArray file = args.size() > 1 ? QFile::encodeName(args[1]) : QByteArray();
    app->m_lpCmdLine = file.constData();
    if (!app->InitInstance())
        return app->ExitInstance();
    int status = qt.exec();
    app->ExitInstance();
    return status;
}

int main(int argc, char **argv)
{
    // Answered before Qt starts, so that it needs no display.
    if (argc == 2 && !strcmp(argv[1], "--version")) {
        printf("zunt %s\n", ZUNT_VERSION);
        return 0;
    }
    return AfxWinMain(argc, argv);
}
