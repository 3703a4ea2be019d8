/*
 * Builds value editors of two kinds: a line edit beside a button, and radio-button choices. The
 * line editors share a base that puts the line edit and a plain or menu button side by side,
 * forwards keys and focus to the line edit, and reports text through contentChanged; replaceText
 * sets the text without the line edit's own signals and emits contentChanged once. The file,
 * command-line, pools and output-option editors fill their text from the button: a file dialog, a
 * chooser callback, menus of pool and instance names, or a menu of option presets. The choice
 * editors keep an exclusive button group and report the clicked button's id as selectionChanged.
 */
#include "ExtVariantEditors.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

ExtVariantEditorLineBase::ExtVariantEditorLineBase(QWidget *parent, bool withMenu)
    : QWidget(parent), m_lineEdit(new QLineEdit(this)), m_button(new QPushButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_lineEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(m_lineEdit);
    layout->addSpacing(5);
    layout->addWidget(m_button);
    // With a menu, the button is narrow and opens the menu when pressed; otherwise it shows an
    // ellipsis and its clicked signal is used.
    if (withMenu) {
        m_menu = new QMenu(this);
        m_button->setMaximumWidth(30);
        m_button->setMenu(m_menu);
    } else {
        m_button->setText(QStringLiteral("..."));
    }
    // Focus given to this widget goes to the line edit through the proxy, and input methods are
    // enabled so that composed text can reach it.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusProxy(m_lineEdit);
}

void ExtVariantEditorLineBase::replaceText(const QString &text)
{
    {
        const QSignalBlocker blocker(m_lineEdit);
        m_lineEdit->setText(text);
    }
    emit contentChanged(text);
}

// Handed straight to the line edit: sent through the application, a key it
// ignores would travel back up to this editor and round again.
void ExtVariantEditorLineBase::keyPressEvent(QKeyEvent *event)
{
    m_lineEdit->event(event);
}

void ExtVariantEditorLineBase::keyReleaseEvent(QKeyEvent *event)
{
    m_lineEdit->event(event);
}

void ExtVariantEditorLineBase::focusInEvent(QFocusEvent *event)
{
    // The focus event also reaches the line edit, so its cursor and selection act as if it had the
    // focus itself; tab focus selects all the text, as in a plain line edit.
    m_lineEdit->event(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_lineEdit->selectAll();
    QWidget::focusInEvent(event);
}

void ExtVariantEditorLineBase::focusOutEvent(QFocusEvent *event)
{
    m_lineEdit->event(event);
    QWidget::focusOutEvent(event);
}

ExtVariantEditorFileEdit::ExtVariantEditorFileEdit(QWidget *parent)
    : ExtVariantEditorLineBase(parent, false)
{
    // textChanged also fires for text set by code; replaceText blocks it so that the report is not
    // doubled.
    connect(lineEdit(), &QLineEdit::textChanged, this, &ExtVariantEditorFileEdit::pathContentChanged);
    connect(button(), &QPushButton::clicked, this, &ExtVariantEditorFileEdit::buttonClicked);
}

void ExtVariantEditorFileEdit::pathContentChanged(const QString &text)
{
    emit contentChanged(text);
}

void ExtVariantEditorFileEdit::buttonClicked()
{
    QString startFolder;
    // Without a settings key, the dialog opens at its default place; with one, it opens in the
    // folder last stored under that key.
    if (!m_pathKey.isEmpty())
        startFolder = QSettings().value(m_pathKey).toString();

    QString chosen;
    if (m_folder)
        chosen = QFileDialog::getExistingDirectory(this, tr("Choose a directory"), startFolder,
                                                   QFileDialog::ShowDirsOnly);
    else if (m_save)
        chosen = QFileDialog::getSaveFileName(this, tr("Choose a file"), startFolder, m_filter);
    else
        chosen = QFileDialog::getOpenFileName(this, tr("Choose a file"), startFolder, m_filter);
    // A cancelled dialog returns an empty string and leaves the text as it was.
    if (chosen.isEmpty())
        return;

    const QFileInfo info(chosen);
    // The stored folder is either the chosen directory or the chosen file's folder; choosing
    // /a/b/c.txt stores /a/b.
    const QString folder = info.isDir() ? chosen : info.absolutePath();
    if (!m_pathKey.isEmpty())
        QSettings().setValue(m_pathKey, folder);

    // The path is shown with native separators, and the cursor goes to the start so the beginning
    // of a long path is visible.
    const QString path = QDir::toNativeSeparators(chosen);
    replaceText(path);
    lineEdit()->setCursorPosition(0);
}

ExtVariantEditorParamBuilder::ExtVariantEditorParamBuilder(QWidget *parent)
    : ExtVariantEditorLineBase(parent, false)
{
    // Only textEdited, so text set by code does not report here; replaceText reports it itself.
    connect(lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { emit contentChanged(text); });
    connect(button(), &QPushButton::clicked, this, &ExtVariantEditorParamBuilder::buttonClicked);
    // The button stays disabled until a chooser is set, and an empty function disables it again.
    button()->setEnabled(false);
}

void ExtVariantEditorParamBuilder::setCommandLineChooser(const CommandLineChooser &chooser)
{
    m_chooser = chooser;
    button()->setEnabled(bool(m_chooser));
}

void ExtVariantEditorParamBuilder::buttonClicked()
{
    QString commandLine;
    // The chooser fills commandLine and returns true to accept it; on false the text stays as it
    // was.
    if (m_chooser && m_chooser(m_templateId, this, &commandLine))
        replaceText(commandLine);
}

ExtVariantEditorPoolsChooser::ExtVariantEditorPoolsChooser(QWidget *parent)
    : ExtVariantEditorLineBase(parent, true),
      m_pools(new QMenu(QStringLiteral("Pools"), this)),
      m_addPoolInstances(new QMenu(QStringLiteral("Add Pool Instances"), this)),
      m_subtractPoolInstances(new QMenu(QStringLiteral("Subtract Pool Instances"), this)),
      m_instances(new QMenu(QStringLiteral("Instances"), this))
{
    connect(lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { emit contentChanged(text); });
    // The menu is rebuilt every time it is about to show, so it reflects the current text and
    // source.
    connect(menu(), &QMenu::aboutToShow, this, &ExtVariantEditorPoolsChooser::preparePoolMenu);
}

// Splits the text on commas; for example, "a,,b " gives "a" and "b ".
QStringList ExtVariantEditorPoolsChooser::currentNames() const
{
    // Blanks belong to the names; only empty pieces go.
    return lineEdit()->text().split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void ExtVariantEditorPoolsChooser::writeNames(QStringList names)
{
    // Empty names are removed, duplicates dropped and the rest sorted case-sensitively; for
    // example, "b,a,b" becomes "a,b".
    names.removeAll(QString());
    names.removeDuplicates();
    names.sort(Qt::CaseSensitive);
    replaceText(names.join(QLatin1Char(',')));
}

void ExtVariantEditorPoolsChooser::preparePoolMenu()
{
    const QStringList current = currentNames();
    // The top menu and the four submenus are emptied and refilled, so no action from an earlier
    // showing stays behind.
    menu()->clear();
    m_pools->clear();
    m_addPoolInstances->clear();
    m_subtractPoolInstances->clear();
    m_instances->clear();

    menu()->addSeparator();
    connect(menu()->addAction(tr("Entire Farm")), &QAction::triggered, this,
            &ExtVariantEditorPoolsChooser::poolFilterMenuEntireFarmAction);

    // Without a source, the submenus stay empty and only Entire Farm offers a choice.
    const QStringList pools = m_source ? m_source->poolNames() : QStringList();
    for (const QString &pool : pools) {
        QAction *entry = m_pools->addAction(pool);
        entry->setCheckable(true);
        // Pools and instances already named in the text appear ticked.
        entry->setChecked(current.contains(pool));
        entry->setData(pool);
        connect(entry, &QAction::triggered, this, [this, entry] { poolMenuAction(entry); });

        QAction *add = m_addPoolInstances->addAction(pool);
        add->setData(pool);
        connect(add, &QAction::triggered, this, [this, add] { expandedPoolMenuAction(add); });

        QAction *subtract = m_subtractPoolInstances->addAction(pool);
        subtract->setData(pool);
        connect(subtract, &QAction::triggered, this,
                [this, subtract] { expandedPoolSubtractMenuAction(subtract); });
    }
    const QStringList instances = m_source ? m_source->instanceNames() : QStringList();
    for (const QString &instance : instances) {
        QAction *entry = m_instances->addAction(instance);
        entry->setCheckable(true);
        entry->setChecked(current.contains(instance));
        entry->setData(instance);
        connect(entry, &QAction::triggered, this, [this, entry] { hostsMenuAction(entry); });
    }

    menu()->addMenu(m_pools);
    menu()->addMenu(m_addPoolInstances);
    menu()->addMenu(m_subtractPoolInstances);
    menu()->addMenu(m_instances);
}

void ExtVariantEditorPoolsChooser::toggleName(QAction *action)
{
    QStringList names = currentNames();
    const QString name = action->data().toString();
    // Ticking adds the name and unticking removes every copy of it; writeNames then sorts the list
    // and drops duplicates.
    if (action->isChecked())
        names.append(name);
    else
        names.removeAll(name);
    writeNames(names);
}

void ExtVariantEditorPoolsChooser::poolMenuAction(QAction *action)
{
    toggleName(action);
}

void ExtVariantEditorPoolsChooser::hostsMenuAction(QAction *action)
{
    toggleName(action);
}

void ExtVariantEditorPoolsChooser::expandedPoolMenuAction(QAction *action)
{
    QStringList names = currentNames();
    if (m_source)
        names += m_source->poolMembers(action->data().toString()).values();
    writeNames(names);
}

void ExtVariantEditorPoolsChooser::expandedPoolSubtractMenuAction(QAction *action)
{
    QStringList names = currentNames();
    if (m_source) {
        // Every copy of each member of the pool is removed from the text.
        const QSet<QString> members = m_source->poolMembers(action->data().toString());
        for (const QString &member : members)
            names.removeAll(member);
    }
    writeNames(names);
}

void ExtVariantEditorPoolsChooser::poolFilterMenuEntireFarmAction()
{
    // No pool: the job may run anywhere.
    replaceText(QString());
}

ExtVariantEditorFFMpegOutChooser::ExtVariantEditorFFMpegOutChooser(QWidget *parent)
    : ExtVariantEditorLineBase(parent, true)
{
    connect(lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { emit contentChanged(text); });
    connect(menu(), &QMenu::aboutToShow, this, &ExtVariantEditorFFMpegOutChooser::preparePresetsMenu);
}

void ExtVariantEditorFFMpegOutChooser::preparePresetsMenu()
{
    struct Entry
    {
        const char *text;
        const char *option;
    };
    // A null text is a separator; an empty option a heading.
    static const Entry entries[] = {
        {QT_TR_NOOP("Output codec"), ""},
        {nullptr, nullptr},
        {QT_TR_NOOP("Divx"), "-vcodec msmpeg4v2"},
        {QT_TR_NOOP("Mpeg 2 Video"), "-vcodec mpeg2video"},
        {QT_TR_NOOP("XVid Video"), "-vcodec xvid"},
        {QT_TR_NOOP("H264 Video"), "-vcodec h264"},
        {nullptr, nullptr},
        {QT_TR_NOOP("Features"), ""},
        {nullptr, nullptr},
        {QT_TR_NOOP("Bit rate"), "-b 1200kb"},
        {QT_TR_NOOP("Movie size"), "-s 1920x1080"},
    };
    // The top menu is rebuilt from the table each time it shows.
    menu()->clear();
    for (const Entry &entry : entries) {
        if (!entry.text) {
            menu()->addSeparator();
            continue;
        }
        // tr translates the texts that QT_TR_NOOP marked, in this class's context.
        QAction *action = menu()->addAction(tr(entry.text));
        action->setData(QString::fromLatin1(entry.option));
        connect(action, &QAction::triggered, this, [this, action] { presetsMenuAction(action); });
    }
}

void ExtVariantEditorFFMpegOutChooser::presetsMenuAction(QAction *action)
{
    // Options are only appended; the user edits the text to take one away.
    replaceText(lineEdit()->text() + QLatin1Char(' ') + action->data().toString());
}

ExtVariantEditorChoiceBase::ExtVariantEditorChoiceBase(QWidget *parent)
    : QWidget(parent), m_group(new QButtonGroup(this)), m_buttons(new QVBoxLayout)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_buttons);
    layout->addStretch();
    m_group->setExclusive(true);
    // idClicked reports the id of a button the user clicked; checks set by code, as in selectById,
    // do not report.
    connect(m_group, &QButtonGroup::idClicked, this, &ExtVariantEditorChoiceBase::privateSelectionChanged);
}

void ExtVariantEditorChoiceBase::privateSelectionChanged(int id)
{
    emit selectionChanged(id);
}

void ExtVariantEditorChoiceBase::selectById(int id)
{
    QAbstractButton *button = m_group->button(id);
    // An unknown id falls back to the first button; with no buttons, nothing is checked.
    if (!button && !m_group->buttons().isEmpty())
        button = m_group->buttons().first();
    if (button)
        button->setChecked(true);
}

void ExtVariantEditorChoiceBase::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
}

void ExtVariantEditorChoiceBase::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
}

ExtVariantEditorYesNo::ExtVariantEditorYesNo(QWidget *parent)
    : ExtVariantEditorChoiceBase(parent),
      m_yes(new QRadioButton(tr("Yes"), this)),
      m_no(new QRadioButton(tr("No"), this))
{
    // The ids are 1 for Yes and 0 for No, so an id reads directly as the boolean.
    buttonGroup()->addButton(m_yes, 1);
    buttonGroup()->addButton(m_no, 0);
    buttonsLayout()->addWidget(m_yes);
    buttonsLayout()->addWidget(m_no);
}

ExtVariantEditorMultiChoice::ExtVariantEditorMultiChoice(QWidget *parent)
    : ExtVariantEditorChoiceBase(parent)
{
}

void ExtVariantEditorMultiChoice::setEntryNames(const QStringList &names)
{
    // The checked id is kept as an index: if id 2 was checked and the new list has at least three
    // names, the third new button is checked.
    const int checked = buttonGroup()->checkedId();
    const QList<QAbstractButton *> old = buttonGroup()->buttons();
    for (QAbstractButton *button : old) {
        // Each button leaves the group before it is deleted, so the group never holds a dangling
        // pointer.
        buttonGroup()->removeButton(button);
        delete button;
    }
    m_names = names;
    for (int i = 0; i < names.size(); ++i) {
        auto *button = new QRadioButton(names.at(i), this);
        buttonGroup()->addButton(button, i);
        buttonsLayout()->addWidget(button);
        if (i == checked)
            button->setChecked(true);
    }
}
