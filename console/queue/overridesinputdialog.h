#pragma once

#include "QSkinnedDialog.h"

class QCheckBox;
class QLineEdit;

// The "Job's override" box: a check box saying whether the override is on
// and its value. Reached only through the three statics, which return true
// on Ok and then write both outputs; Cancel writes nothing.
class overridesinputdialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    static bool getInteger(const QString &label, int value, bool checked, bool *checkedOut,
                           int *valueOut);
    static bool getFloat(const QString &label, float value, bool checked, bool *checkedOut,
                         float *valueOut);
    static bool getText(const QString &label, const QString &value, bool checked,
                        bool *checkedOut, QString *valueOut);

private:
    overridesinputdialog(const QString &label, const QString &value, bool checked);
    bool run(bool *checkedOut, QString *textOut);

    QCheckBox *m_check = nullptr;
    QLineEdit *m_value = nullptr;
};
