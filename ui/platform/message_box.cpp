/*
 * Shows message boxes through QMessageBox after giving the modal answerer the chance to reply
 * instead. AfxMessageBox supplies the main window and application name, then hands over to
 * ShowMessageBox.
 */
#include "ui/platform/message_box.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include "ui/platform/app.h"
#include "ui/platform/modal_answer.h"
#include "ui/platform/window_object.h"

void WidenForCaption(QMessageBox &box)
{
    // Room for the caption and a window manager's buttons beside it.
    int width = QFontMetrics(box.font()).horizontalAdvance(box.windowTitle()) + 160;
    // A spacer of no height in a new row across all columns forces the width through the layout: a
    // 90 pixel caption asks for 250.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

int ShowMessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type)
{
    ModalRecord record(ModalRecord::MessageBox);
    record.caption = caption ? caption : "";
    record.text = text ? text : "";
    record.type = type;
    if (std::optional<int> answer = AskModalAnswerer(record))
        return *answer;
    // The low four bits select the buttons, so other flags in type do not disturb the test.
    bool yesNo = (type & 0xF) == MB_YESNO;
    QMessageBox box(yesNo ? QMessageBox::Question : QMessageBox::NoIcon, QString::fromLocal8Bit(record.caption.c_str()),
                    QString::fromLocal8Bit(record.text.c_str()),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, WidgetOf(owner));
    // The platform's boxes show the text as it is, never as rich text.
    box.setTextFormat(Qt::PlainText);
    WidenForCaption(box);
    int answer = box.exec();
    // Any result other than Yes counts as No, including a box that was closed.
    if (yesNo)
        return answer == QMessageBox::Yes ? IDYES : IDNO;
    return IDOK;
}

int AfxMessageBox(LPCTSTR text, UINT type)
{
    CWinApp *app = AfxGetApp();
    // Without an application or main window the box has no owner.
    CWnd *main = app ? app->m_pMainWnd : nullptr;
    return ShowMessageBox(main ? main->m_hWnd : nullptr, text, app ? app->m_pszAppName : "", type);
}
