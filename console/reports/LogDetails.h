#pragma once

#include <QSkinnedDialog.h>

class QLabel;
class QPlainTextEdit;
class dlog;

// The details of one event log entry: time, source, user, type and the
// whole text, read-only.
class LogDetails : public QSkinnedDialog
{
    Q_OBJECT

public:
    explicit LogDetails(QWidget *parent = nullptr);

    void setLog(const dlog &entry);
    QString timeText() const;
    QString sourceText() const;
    QString userText() const;
    QString typeText() const;
    QString contentText() const;
    // "System", "User", "Success", "Failure" or "Unknown".
    static QString typeName(int type);

private:
    QLabel *m_time = nullptr;
    QLabel *m_source = nullptr;
    QLabel *m_user = nullptr;
    QLabel *m_type = nullptr;
    QPlainTextEdit *m_content = nullptr;
};
