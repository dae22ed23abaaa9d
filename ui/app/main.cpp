// The window program: the layer's main() runs this application object.
#include "ui/app/main_app.h"

CMainApp theApp;
