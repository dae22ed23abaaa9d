// Lets tests answer modal dialogs, message boxes and menus instead of a
// user, and records what was shown.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform/win_types.h"

class CWnd;

struct ShownMenuItem {
    std::string text;  // empty for a separator
    UINT id;
    bool grayed;
    bool checked = false;
    std::string popup;  // the text of the submenu it is on, "" for the menu itself
};

struct ModalRecord {
    enum Kind { MessageBox, FileDialog, Dialog, Menu };
    explicit ModalRecord(Kind k) : kind(k) {}
    Kind kind;
    std::string caption;  // message box caption, dialog caption
    std::string text;     // message box text
    UINT type = 0;        // message box MB_ flags
    // File dialogs.
    bool open = false;
    std::string defaultExtension;
    std::string filter;
    DWORD flags = 0;
    std::string initialDir;
    std::string fileName;  // the name suggested; the answer: the name the user "typed"
    DWORD filterIndex = 1;  // the filter chosen (from 1); the answer may change it
    // Dialogs: the template (0 for property sheets) and the live window,
    // valid only while the answerer runs.
    UINT templateId = 0;
    CWnd *window = nullptr;
    // Menus.
    std::vector<ShownMenuItem> items;
    POINT at{0, 0};
};

// Returns the answer (IDOK, IDCANCEL, a menu command, 0 for no choice) or
// nothing to let the real dialog run.
using ModalAnswerer = std::function<std::optional<int>(ModalRecord &)>;

void SetModalAnswerer(ModalAnswerer answerer);
// Every modal that asked the answerer, in order.
std::vector<ModalRecord> &ModalHistory();

// Internal: asks the answerer and records the question.
std::optional<int> AskModalAnswerer(ModalRecord &record);
