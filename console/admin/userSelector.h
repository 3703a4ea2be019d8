#pragma once

#include <widgets/QSkinnedDialog.h>

class QComboBox;
class QLineEdit;

// Asks for the new owner of jobs: a built-in account or a directory account,
// whose stored name carries the directory prefix.
class userSelector : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit userSelector(QWidget *parent = nullptr);

    void setUser(const QString &name);
    QString getUser() const;

private:
    QComboBox *m_context;
    QLineEdit *m_name;
};
