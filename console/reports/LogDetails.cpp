/*
 * Builds a read-only dialog of four selectable labels and a text box for one log entry; setLog
 * fills them from the entry, and the text getters read back what is shown, so they return empty
 * strings until setLog has run.
 */
#include "LogDetails.h"

#include <core/EpochTime.h>

#include "dlog.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QVBoxLayout>

LogDetails::LogDetails(QWidget *parent) : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    innerDialog->setObjectName(QStringLiteral("LogDetailsClass"));
    innerDialog->setWindowTitle(tr("Log's details"));
    // Application modal, so no other window of the console takes input while it is open.
    innerDialog->setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto *form = new QFormLayout;
    form->setSpacing(6);
    // Plain text format keeps markup inside log text from being rendered as rich text; selectable
    // so the values can be copied.
    auto value = [this](const char *name) {
        auto *label = new QLabel(innerDialog);
        label->setObjectName(QLatin1String(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    m_time = value("timeContent");
    m_source = value("sourceContent");
    m_user = value("userContent");
    m_type = value("typeContent");
    form->addRow(tr("Time:"), m_time);
    form->addRow(tr("Source:"), m_source);
    form->addRow(tr("User:"), m_user);
    form->addRow(tr("Type:"), m_type);
    layout->addLayout(form);
    m_content = new QPlainTextEdit(innerDialog);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setReadOnly(true);
    layout->addWidget(m_content);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, innerDialog);
    // Close is wired through rejected, the signal the box emits for a button of the Close role.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
    innerDialog->resize(417, 251);
    applySkin();
}

// Only the exact values 1, 2, 4 and 8 are named; a combined value such as 3 gives "Unknown".
QString LogDetails::typeName(int type)
{
    switch (type) {
    case 1:
        return tr("System");
    case 2:
        return tr("User");
    case 4:
        return tr("Success");
    case 8:
        return tr("Failure");
    default:
        return tr("Unknown");
    }
}

void LogDetails::setLog(const dlog &entry)
{
    m_time->setText(EpochTime::shortText(entry.getTime()));
    // Shown as the host name followed by the IP in brackets, with no space between them.
    m_source->setText(QStringLiteral("%1(%2)").arg(QString::fromUtf8(entry.getSourceHost()),
                                                   QString::fromUtf8(entry.getSourceIp())));
    m_user->setText(QString::fromUtf8(entry.getUser()));
    m_type->setText(typeName(entry.getType()));
    // The description goes in the scrollable text box, as it can span many lines.
    m_content->setPlainText(QString::fromUtf8(entry.getDescription()));
}

QString LogDetails::timeText() const
{
    return m_time->text();
}
QString LogDetails::sourceText() const
{
    return m_source->text();
}
QString LogDetails::userText() const
{
    return m_user->text();
}
QString LogDetails::typeText() const
{
    return m_type->text();
}
QString LogDetails::contentText() const
{
    return m_content->toPlainText();
}
