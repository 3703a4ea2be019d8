#pragma once

#include "QSkinnedDialog.h"

class QComboBox;
class QLineEdit;

// The missing-frames check settings of jobs: the kind of check, how output
// files are checked, their size limits and the folder recursion depth.
class JobViewFramesCheckOptions : public QSkinnedDialog
{
    Q_OBJECT
public:
    JobViewFramesCheckOptions(const QString &frameCheck, const QString &fileCheck,
                              int highLimit, int lowLimit, int recursion,
                              QWidget *parent = nullptr);

    int frameCheckType() const;
    int fileCheckMode() const;
    QString lowLimit() const;
    QString highLimit() const;
    QString recursion() const;

    QComboBox *frameCheckBox() const { return m_frameCheck; }
    QComboBox *fileCheckBox() const { return m_fileCheck; }
    QLineEdit *lowLimitField() const { return m_low; }
    QLineEdit *highLimitField() const { return m_high; }
    QLineEdit *recursionField() const { return m_recursion; }

public slots:
    void onSelectionChanged();

private:
    QComboBox *m_frameCheck = nullptr;
    QComboBox *m_fileCheck = nullptr;
    QLineEdit *m_low = nullptr;
    QLineEdit *m_high = nullptr;
    QLineEdit *m_recursion = nullptr;
};
