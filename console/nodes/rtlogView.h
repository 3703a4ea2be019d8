#pragma once

#include <QSkinnedDialog.h>

class QPushButton;
class QTextEdit;
class QVBoxLayout;

// The window in which an instance's streamed realtime log is shown: a
// read-only text area that grows at its end, and a Clear button. Its owner
// titles, shows, feeds and deletes it; closing only hides it.
class rtlogView : public QSkinnedDialog
{
    Q_OBJECT

public:
    explicit rtlogView(QWidget *parent = nullptr);

    // Appends the text as it came, at the end, whatever the user's cursor.
    void appendText(const QString &text);
    QString text() const;

private:
    QVBoxLayout *verticalLayout = nullptr;
    QTextEdit *logContent = nullptr;
    QPushButton *clearLog = nullptr;
};
