/*
 * A modal prompt with one editor (a line edit, a date-time edit or a combo box) plus an optional
 * checkbox that enables it. Each static getter calls create to build and skin a dialog with only
 * its editor visible, fills the editor, and runs finish, which executes the dialog and writes ok
 * and check back. A QScopedPointer deletes the dialog on return. The editor's value is read after
 * exec whether the user accepted or not, so callers tell the outcomes apart by ok.
 */
#include "QSkinnedInputDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The QSkinnedDialog base is constructed first, so innerDialog already exists when these members
// are built under it.
QSkinnedInputDialog::QSkinnedInputDialog(QWidget *parent, Qt::WindowFlags flags, bool resizable)
    : QSkinnedDialog(parent, flags, resizable)
    , m_checkBox(new QCheckBox(innerDialog))
    , m_buttonsRow(new QHBoxLayout)
    , m_mainLayout(new QVBoxLayout)
    , m_promptLabel(new QLabel(innerDialog))
    , m_lineEdit(new QLineEdit(innerDialog))
    , m_dateTimeEdit(new QDateTimeEdit(innerDialog))
    , m_comboBox(new QComboBox(innerDialog))
{
    m_checkBox->setObjectName(QStringLiteral("checkBox"));
    m_promptLabel->setObjectName(QStringLiteral("prompt"));
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    m_dateTimeEdit->setObjectName(QStringLiteral("dateTimeEdit"));
    m_comboBox->setObjectName(QStringLiteral("comboBox"));
    m_promptLabel->setWordWrap(false);
    // The box keeps beside its field: the width the window has beyond the
    // form goes to the field, not to a gap between them.
    m_checkBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // Ok and Cancel sit right-aligned after a stretch in the buttons row.
    auto *okButton = new QPushButton(tr("Ok"), innerDialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(tr("Cancel"), innerDialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_buttonsRow->addStretch();
    m_buttonsRow->addWidget(okButton);
    m_buttonsRow->addWidget(cancelButton);

    // All three editors share one row; create hides all but one of them.
    auto *editorRow = new QHBoxLayout;
    editorRow->addWidget(m_checkBox);
    editorRow->addWidget(m_lineEdit);
    editorRow->addWidget(m_dateTimeEdit);
    editorRow->addWidget(m_comboBox);

    m_mainLayout->addWidget(m_promptLabel);
    m_mainLayout->addLayout(editorRow);
    m_mainLayout->addLayout(m_buttonsRow);
    innerDialog->setLayout(m_mainLayout);

    connect(m_checkBox, &QCheckBox::clicked, this, &QSkinnedInputDialog::onEnable);
    connect(okButton, &QPushButton::clicked, this, &QSkinnedInputDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QSkinnedInputDialog::reject);
}

// The editors are enabled when the box is hidden or checked. The clicked signal fires only on user
// clicks, so create calls this directly after setting the box's initial state.
void QSkinnedInputDialog::onEnable()
{
    const bool enabled = m_checkBox->isHidden() || m_checkBox->isChecked();
    m_lineEdit->setEnabled(enabled);
    m_dateTimeEdit->setEnabled(enabled);
    m_comboBox->setEnabled(enabled);
}

// The date-time is captured on accept only, so after a cancel getDateTime keeps returning the
// value it was given.
void QSkinnedInputDialog::accept()
{
    m_acceptedDateTime = m_dateTimeEdit->dateTime();
    QSkinnedDialog::accept();
}

QSkinnedInputDialog *QSkinnedInputDialog::create(QWidget *parent, const QString &title,
                                                 const QString &label, bool *ok, bool *check,
                                                 Qt::WindowFlags flags, Editor editor)
{
    // ok is cleared first, so it stays false unless finish sees the dialog accepted.
    if (ok)
        *ok = false;
    // Built not resizable, and skinned before the title is set so that the title goes to the
    // header.
    auto *dialog = new QSkinnedInputDialog(parent, flags, false);
    dialog->applySkin();
    dialog->setWindowTitle(title);
    // A check pointer shows the box with its state; a null pointer hides it, which leaves the
    // editor always enabled.
    if (check) {
        dialog->m_checkBox->setVisible(true);
        dialog->m_checkBox->setChecked(*check);
    } else {
        dialog->m_checkBox->setVisible(false);
    }
    dialog->onEnable();
    dialog->m_promptLabel->setText(label);
    dialog->m_lineEdit->setVisible(editor == Editor::Line);
    dialog->m_dateTimeEdit->setVisible(editor == Editor::DateTime);
    dialog->m_comboBox->setVisible(editor == Editor::Combo);
    return dialog;
}

void QSkinnedInputDialog::finish(QSkinnedInputDialog *dialog, bool *ok, bool *check)
{
    // The offered text is selected, so that what the user types replaces it.
    if (dialog->m_lineEdit->isVisibleTo(dialog)) {
        dialog->m_lineEdit->selectAll();
        dialog->m_lineEdit->setFocus();
    }
    // ok and check are written only on acceptance; a rejected dialog leaves *check as the caller
    // set it.
    if (dialog->exec() == QDialog::Accepted) {
        if (ok)
            *ok = true;
        if (check)
            *check = dialog->m_checkBox->isChecked();
    }
}

int QSkinnedInputDialog::getInteger(QWidget *parent, const QString &title, const QString &label,
                                    int value, int minimum, int maximum, bool *ok, bool *check,
                                    Qt::WindowFlags flags)
{
    QScopedPointer<QSkinnedInputDialog> dialog(
        create(parent, title, label, ok, check, flags, Editor::Line));
    dialog->m_lineEdit->setText(QString::number(value));
    dialog->m_lineEdit->setValidator(new QIntValidator(minimum, maximum, dialog->m_lineEdit));
    finish(dialog.data(), ok, check);
    // The typed number is used only when it lies within range, otherwise the given value is
    // returned. Example: range 1 to 10, value 5, field cleared: toInt gives 0, so 5 is returned.
    // This also happens after Cancel, so callers must check ok.
    const int typed = dialog->m_lineEdit->text().toInt();
    return (typed >= minimum && typed <= maximum) ? typed : value;
}

QString QSkinnedInputDialog::getText(QWidget *parent, const QString &title, const QString &label,
                                     QLineEdit::EchoMode echo, const QString &text, bool *ok,
                                     bool *check, Qt::WindowFlags flags)
{
    QScopedPointer<QSkinnedInputDialog> dialog(
        create(parent, title, label, ok, check, flags, Editor::Line));
    dialog->m_lineEdit->setEchoMode(echo);
    dialog->m_lineEdit->setText(text);
    finish(dialog.data(), ok, check);
    return dialog->m_lineEdit->text();
}

int QSkinnedInputDialog::getItem(QWidget *parent, const QString &title, const QString &label,
                                 int current, const QStringList &items, bool *ok, bool *check,
                                 Qt::WindowFlags flags)
{
    QScopedPointer<QSkinnedInputDialog> dialog(
        create(parent, title, label, ok, check, flags, Editor::Combo));
    dialog->m_comboBox->addItems(items);
    dialog->m_comboBox->setCurrentIndex(current);
    finish(dialog.data(), ok, check);
    // The combo's current index is returned even after Cancel; with no items it is -1.
    return dialog->m_comboBox->currentIndex();
}

QDateTime QSkinnedInputDialog::getDateTime(QWidget *parent, const QString &title,
                                           const QString &label, const QDateTime &value, bool *ok,
                                           bool *check, Qt::WindowFlags flags)
{
    QScopedPointer<QSkinnedInputDialog> dialog(
        create(parent, title, label, ok, check, flags, Editor::DateTime));
    dialog->m_dateTimeEdit->setDateTime(value);
    dialog->m_acceptedDateTime = value;
    finish(dialog.data(), ok, check);
    // After an accept this is the edit's value; otherwise it is the value passed in, set just
    // above.
    return dialog->m_acceptedDateTime;
}
