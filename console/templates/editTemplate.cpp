/*
 * Builds the template properties dialog by hand on the skinned frame's inner dialog and checks its
 * two entries before closing. Ok goes to preAccept rather than accept, which tests UID and file
 * name uniqueness against the manager, then that the UID is positive, that the name ends in .py
 * and that it is bare. The first failing check shows an error box and keeps the dialog open.
 * setFileName and setUID record the starting values that let an existing template keep its own UID
 * and name.
 */
#include "editTemplate.h"

#include <QSkinnedMessageBox.h>
#include <RovaneTexts.h>

#include <rtemplate/RManager.h>
#include <rtemplate/RTemplate.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpacerItem>

using RTemplateEngine::RTemplate;

editTemplate::editTemplate(RTemplateEngine::RManager *manager, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), false), m_manager(manager)
{
    QDialog *form = innerDialog;
    form->setObjectName(QStringLiteral("editTemplateClass"));
    form->setWindowModality(Qt::ApplicationModal);
    form->resize(417, 122);
    form->setWindowTitle(tr("Template's properties"));
    auto *grid = new QGridLayout(form);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    auto *label1 = new QLabel(tr("Filename:"), form);
    label1->setObjectName(QStringLiteral("label_1"));
    grid->addWidget(label1, 0, 0);
    m_fileName = new QLineEdit(form);
    m_fileName->setObjectName(QStringLiteral("templateName"));
    grid->addWidget(m_fileName, 0, 1, 1, 2);
    auto *label2 = new QLabel(tr("UID:"), form);
    label2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(label2, 1, 0);
    m_uid = new QLineEdit(form);
    m_uid->setObjectName(QStringLiteral("templateUID"));
    m_uid->setMaximumWidth(50);
    grid->addWidget(m_uid, 1, 1);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 2);
    grid->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 2);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttons, 3, 1, 1, 2);
    // Ok is routed through preAccept so the dialog closes only when every check passes; Cancel
    // rejects at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &editTemplate::preAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &editTemplate::reject);
    setResizable(false);
    applySkin();
}

void editTemplate::setFileName(const QString &fileName)
{
    m_initialFileName = fileName;
    m_fileName->setText(fileName);
}

void editTemplate::setUID(int uid)
{
    m_initialUid = uid;
    m_uid->setText(QStringLiteral("%1").arg(uid));
}

int editTemplate::uid() const
{
    bool ok = false;
    // Parsed in base 10; text that is not a whole number, such as "12a" or an empty field, yields
    // 0.
    const int value = m_uid->text().toInt(&ok, 10);
    return ok ? value : 0;
}

QString editTemplate::fileName() const
{
    return m_fileName->text();
}

bool editTemplate::isBareFileName(const QString &name)
{
    // "." and ".." name folders, not files; e.g. "a.py" passes, while "../a.py" fails on the slash
    // and "C:a.py" on the drive colon, and any null character fails too.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.isNull())
            return false;
    return true;
}

void editTemplate::preAccept()
{
    const int newUid = uid();
    const QString newName = fileName();
    auto refuse = [this](const QString &text) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), text, QMessageBox::Ok);
    };

    // The lookup runs only for a new template or a changed entry: editing UID 7 and leaving it 7
    // skips it, while changing 7 to 8 is refused if a template with UID 8 exists.
    if ((m_isNew || newUid != m_initialUid) && m_manager) {
        if (RTemplate *other = m_manager->getTemplate(newUid)) {
            const QString text = tr("UID %1 already used by another instanced template (%2(%3))")
                                     .arg(newUid)
                                     .arg(other->getName(), other->getFileName());
            // The text is built first because it reads the found template's name, then the
            // template is released before the modal box opens.
            other->Release();
            refuse(text);
            return;
        }
    }
    if ((m_isNew || newName != m_initialFileName) && m_manager) {
        if (RTemplate *other = m_manager->getTemplateByFilename(newName)) {
            const QString text = tr("Filename %1 already used by another instanced template (%2(%3))")
                                     .arg(newName, other->getName())
                                     .arg(other->getID());
            other->Release();
            refuse(text);
            return;
        }
    }
    // The range and extension checks come after the uniqueness checks, so a duplicate is reported
    // even when the entry is also malformed.
    if (newUid <= 0) {
        refuse(tr("UID must be greater than 0!"));
        return;
    }
    if (newName.isEmpty() || !newName.endsWith(QLatin1String(".py"), Qt::CaseSensitive)) {
        refuse(tr("Template filename cannot be empty and must end with .py extension!"));
        return;
    }
    // Template files are written into the chosen export folder and the
    // console's templates folder by this name.
    if (!isBareFileName(newName)) {
        refuse(tr("Template filename cannot contain folder separators or \"..\"!"));
        return;
    }
    accept();
}
