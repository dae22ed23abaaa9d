// The program's entry point: a Qt application around the application
// object's InitInstance.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "ui/platform/app.h"

int AfxWinMain(int argc, char **argv)
{
    QApplication qt(argc, argv);
    CWinApp *app = AfxGetApp();
    if (!app)
        return 1;
    // Qt has taken its own options out of argv. The name stays the bytes it
    // is: through a QString a name that is not UTF-8 would change.
    app->m_lpCmdLine = argc > 1 ? argv[1] : "";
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
