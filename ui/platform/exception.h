// The framework's exception base: what a message handler may throw and the
// window's dispatch reports and deletes.
#pragma once

#include "ui/platform/object.h"
#include "ui/platform/win_types.h"

class CException : public CObject {
public:
    // Shows the failure in a message box.
    virtual int ReportError(UINT nType = 0) = 0;
    void Delete() { delete this; }
};
