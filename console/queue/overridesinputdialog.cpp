/*
 * A modal box that pairs a check box with a line edit, used only through three static helpers for
 * integer, float and text values. Each helper builds the dialog on the stack, filled with the
 * value as text, and may add a validator owned by the edit. It then calls run, which returns false
 * unless the dialog is accepted and otherwise writes the check state and the raw text. The helper
 * then converts the text. A null output pointer is skipped.
 */
#include "overridesinputdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QSpacerItem>

#include <climits>

// All widgets are children of innerDialog. The spacer in row 1 pushes the buttons to the bottom
// right.
overridesinputdialog::overridesinputdialog(const QString &label, const QString &value,
                                           bool checked)
    : QSkinnedDialog(nullptr, Qt::WindowFlags(), true)
{
    setObjectName(QStringLiteral("overridesinputdialog"));
    auto *grid = new QGridLayout(innerDialog);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_check = new QCheckBox(innerDialog);
    m_check->setObjectName(QStringLiteral("overrideCheck"));
    m_check->setText(label);
    m_check->setChecked(checked);
    m_value = new QLineEdit(innerDialog);
    m_value->setObjectName(QStringLiteral("overrideValue"));
    m_value->setText(value);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         innerDialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(m_check, 0, 0);
    grid->addWidget(m_value, 0, 1);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 1);
    grid->addWidget(buttons, 2, 1);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    innerDialog->resize(366, 73);
    setWindowTitle(tr("Job's override"));
    setResizable(true);
    applySkin();
}

// exec blocks until the box closes, and nothing is written unless Ok accepted it.
bool overridesinputdialog::run(bool *checkedOut, QString *textOut)
{
    if (exec() != QDialog::Accepted)
        return false;
    if (checkedOut)
        *checkedOut = m_check->isChecked();
    if (textOut)
        *textOut = m_value->text();
    return true;
}

bool overridesinputdialog::getInteger(const QString &label, int value, bool checked,
                                      bool *checkedOut, int *valueOut)
{
    overridesinputdialog dialog(label, QString::number(value), checked);
    // The validator is a child of the edit and goes with the dialog. It allows the whole int
    // range. toInt returns 0 for text that does not parse.
    dialog.m_value->setValidator(new QIntValidator(INT_MIN, INT_MAX, dialog.m_value));
    QString text;
    if (!dialog.run(checkedOut, &text))
        return false;
    if (valueOut)
        *valueOut = text.toInt();
    return true;
}

bool overridesinputdialog::getFloat(const QString &label, float value, bool checked,
                                    bool *checkedOut, float *valueOut)
{
    // %g gives, e.g., "0.5" for 0.5 and "1e-07" for 1e-7.
    overridesinputdialog dialog(label, QString::asprintf("%g", double(value)), checked);
    dialog.m_value->setValidator(new QDoubleValidator(dialog.m_value));
    QString text;
    if (!dialog.run(checkedOut, &text))
        return false;
    if (valueOut)
        *valueOut = text.toFloat();
    return true;
}

bool overridesinputdialog::getText(const QString &label, const QString &value, bool checked,
                                   bool *checkedOut, QString *valueOut)
{
    // Text is not validated and is returned exactly as typed.
    overridesinputdialog dialog(label, value, checked);
    QString text;
    if (!dialog.run(checkedOut, &text))
        return false;
    if (valueOut)
        *valueOut = text;
    return true;
}
