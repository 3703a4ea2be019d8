/*
 * A modal dialog for the frame file size check: a check box turns the check on, two radio buttons
 * choose one exact byte size or a minimum and maximum, and three line edits hold those numbers.
 * The setters write into the widgets and the getters read back from them, so the widgets are the
 * only state. updateButtons keeps what is enabled in step with the check box and the radio choice,
 * and runs after every click and every setter that changes a choice.
 */
#include "FramesCheckPrefs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Text that is not an unsigned decimal number reads as 0.
quint64 sizeOf(const QLineEdit *field)
{
    // For example " 1024 " reads as 1024, while "1k" or an empty field fails and gives 0, so 0
    // cannot be told apart from bad input.
    bool ok = false;
    const quint64 value = field->text().trimmed().toULongLong(&ok, 10);
    return ok ? value : 0;
}

} // namespace

FramesCheckPrefs::FramesCheckPrefs(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    // A name already set on the inner dialog is kept; only an empty one gets the default.
    if (innerDialog->objectName().isEmpty())
        innerDialog->setObjectName(QStringLiteral("FramesCheckPrefsClass"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    m_checkSize = new QCheckBox(tr("Check for frames files sizes:"), innerDialog);
    m_checkSize->setObjectName(QStringLiteral("checkSize"));
    layout->addWidget(m_checkSize);

    auto *range = new QGroupBox(innerDialog);
    range->setObjectName(QStringLiteral("range"));
    auto *grid = new QGridLayout(range);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    m_exactMatch = new QRadioButton(tr("Exact match:"), range);
    m_exactMatch->setObjectName(QStringLiteral("exactMatch"));
    // Exact match is the starting choice, so isRangeMode is false until a setter or a click
    // changes it.
    m_exactMatch->setChecked(true);
    m_rangeMatch = new QRadioButton(tr("Range:"), range);
    m_rangeMatch->setObjectName(QStringLiteral("rangeMatch"));
    m_framesSize = new QLineEdit(range);
    m_framesSize->setObjectName(QStringLiteral("framesSize"));
    m_framesMin = new QLineEdit(range);
    m_framesMin->setObjectName(QStringLiteral("framesMin"));
    m_framesMax = new QLineEdit(range);
    m_framesMax->setObjectName(QStringLiteral("framesMax"));
    m_label = new QLabel(tr("bytes"), range);
    m_label->setObjectName(QStringLiteral("label"));
    m_label2 = new QLabel(tr("minimum bytes"), range);
    m_label2->setObjectName(QStringLiteral("label_2"));
    m_label3 = new QLabel(tr("maximum bytes"), range);
    m_label3->setObjectName(QStringLiteral("label_3"));
    grid->addWidget(m_exactMatch, 0, 0);
    grid->addWidget(m_framesSize, 0, 1);
    grid->addWidget(m_label, 0, 2);
    grid->addWidget(m_rangeMatch, 1, 0);
    grid->addWidget(m_framesMin, 1, 1);
    grid->addWidget(m_label2, 1, 2);
    grid->addWidget(m_framesMax, 2, 1);
    grid->addWidget(m_label3, 2, 2);
    layout->addWidget(range);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         innerDialog);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // These are clicked signals, which come only from the user, so the setters call updateButtons
    // themselves.
    connect(m_exactMatch, &QRadioButton::clicked, this, &FramesCheckPrefs::updateButtons);
    connect(m_checkSize, &QCheckBox::clicked, this, &FramesCheckPrefs::updateButtons);
    connect(m_rangeMatch, &QRadioButton::clicked, this, &FramesCheckPrefs::updateButtons);

    innerDialog->resize(345, 165);
    setWindowTitle(tr("Frames Check settings"));
    // Run once here so the unchecked box starts with the radio buttons, fields and labels all
    // disabled.
    updateButtons();
    applySkin();
}

void FramesCheckPrefs::setCheckSize(bool on)
{
    m_checkSize->setChecked(on);
    updateButtons();
}

void FramesCheckPrefs::setRangeMode(bool on)
{
    m_rangeMatch->setChecked(on);
    // Both buttons are set because unchecking the checked one of two exclusive radio buttons is
    // refused; with on false, it is checking exact match that clears range.
    m_exactMatch->setChecked(!on);
    updateButtons();
}

void FramesCheckPrefs::setExactSize(quint64 size)
{
    // Written as plain decimal so that sizeOf reads the same number back.
    m_framesSize->setText(QStringLiteral("%1").arg(size));
}

void FramesCheckPrefs::setMinimumSize(quint64 size)
{
    m_framesMin->setText(QStringLiteral("%1").arg(size));
}

void FramesCheckPrefs::setMaximumSize(quint64 size)
{
    m_framesMax->setText(QStringLiteral("%1").arg(size));
}

bool FramesCheckPrefs::isSizeChecked() const
{
    return m_checkSize->isChecked();
}

bool FramesCheckPrefs::isRangeMode() const
{
    // Range mode is read as "exact match not checked", so the two getters always agree with the
    // radio pair.
    return !m_exactMatch->isChecked();
}

quint64 FramesCheckPrefs::exactSize() const
{
    return sizeOf(m_framesSize);
}

quint64 FramesCheckPrefs::minimumSize() const
{
    return sizeOf(m_framesMin);
}

quint64 FramesCheckPrefs::maximumSize() const
{
    return sizeOf(m_framesMax);
}

// With the check box on and Range chosen, the minimum and maximum fields and their labels are
// enabled while the exact field and its label are not; with the check box off, everything below it
// is disabled.
void FramesCheckPrefs::updateButtons()
{
    const bool check = m_checkSize->isChecked();
    const bool exact = m_exactMatch->isChecked();
    m_exactMatch->setEnabled(check);
    m_rangeMatch->setEnabled(check);
    m_framesSize->setEnabled(check && exact);
    m_label->setEnabled(check && exact);
    m_framesMin->setEnabled(check && !exact);
    m_framesMax->setEnabled(check && !exact);
    m_label2->setEnabled(check && !exact);
    m_label3->setEnabled(check && !exact);
}
