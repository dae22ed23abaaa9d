#include "ui/platform/message_box.h"

#include <QMessageBox>

#include "ui/platform/app.h"
#include "ui/platform/modal_answer.h"
#include "ui/platform/window_object.h"

int ShowMessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type)
{
    ModalRecord record(ModalRecord::MessageBox);
    record.caption = caption ? caption : "";
    record.text = text ? text : "";
    record.type = type;
    if (std::optional<int> answer = AskModalAnswerer(record))
        return *answer;
    bool yesNo = (type & 0xF) == MB_YESNO;
    QMessageBox box(yesNo ? QMessageBox::Question : QMessageBox::NoIcon, QString::fromLocal8Bit(record.caption.c_str()),
                    QString::fromLocal8Bit(record.text.c_str()),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, WidgetOf(owner));
    // The platform's boxes show the text as it is, never as rich text.
    box.setTextFormat(Qt::PlainText);
    int answer = box.exec();
    if (yesNo)
        return answer == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

int AfxMessageBox(LPCTSTR text, UINT type)
{
    CWinApp *app = AfxGetApp();
    CWnd *main = app ? app->m_pMainWnd : nullptr;
    return ShowMessageBox(main ? main->m_hWnd : nullptr, text, app ? app->m_pszAppName : "", type);
}
