// The application object: runs the main dialog and ends with it.
#pragma once

#include "ui/platform/app.h"

class CMainApp : public CWinApp {
public:
    BOOL InitInstance() override;
};

// The one instance, in main.cpp: it starts the program.
extern CMainApp theApp;
