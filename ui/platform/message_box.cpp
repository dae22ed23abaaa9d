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
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(record.caption.c_str()),
                    QString::fromLocal8Bit(record.text.c_str()), QMessageBox::Ok, WidgetOf(owner));
    // The platform's boxes show the text as it is, never as rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return IDOK;
}

int AfxMessageBox(LPCTSTR text, UINT type)
{
    CWinApp *app = AfxGetApp();
    CWnd *main = app ? app->m_pMainWnd : nullptr;
    return ShowMessageBox(main ? main->m_hWnd : nullptr, text, app ? app->m_pszAppName : "", type);
}
