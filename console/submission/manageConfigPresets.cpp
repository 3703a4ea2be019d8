/*
 * Lets the user rename, duplicate and delete the configuration presets of each platform on
 * m_working, a ConfigPresetMaps built from the console's maps. Each platform item carries a code
 * that shownMap hands to forPlatform to reach that platform's map of preset name to bytes.
 * Selecting a platform rebuilds the preset list through loadPresets, and selecting presets turns
 * the three buttons on through loadSelection. Every edit changes the shown map and then calls
 * loadPresets, so the list is rebuilt from the map and the buttons follow the new selection.
 */
#include "manageConfigPresets.h"

#include "SubmissionPrompts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

// Nothing is selected yet, so the three preset buttons start disabled until loadSelection sees a
// chosen preset.
manageConfigPresets::manageConfigPresets(ConfigPresetMaps &consoleMaps, SubmissionPrompts &prompts, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_console(consoleMaps)
    , m_prompts(prompts)
    , m_working(consoleMaps)
    , m_platforms(new QListWidget(innerDialog))
    , m_presets(new QListWidget(innerDialog))
    , m_rename(new QPushButton(tr("Rename"), innerDialog))
    , m_duplicate(new QPushButton(tr("Duplicate"), innerDialog))
    , m_delete(new QPushButton(tr("Delete"), innerDialog))
{
    innerDialog->setObjectName(QStringLiteral("manageConfigPresetsClass"));
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("Configuration presets"));
    resize(551, 315);
    auto *grid = new QGridLayout(innerDialog);
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);
    auto *engines = new QLabel(tr("Engines"), innerDialog);
    engines->setObjectName(QStringLiteral("label_2"));
    auto *presets = new QLabel(tr("Presets"), innerDialog);
    presets->setObjectName(QStringLiteral("label"));
    grid->addWidget(engines, 0, 0);
    grid->addWidget(presets, 0, 1);
    m_platforms->setObjectName(QStringLiteral("platformsListView"));
    m_presets->setObjectName(QStringLiteral("presetsListView"));
    grid->addWidget(m_platforms, 1, 0, 2, 1);
    grid->addWidget(m_presets, 1, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_rename->setObjectName(QStringLiteral("renamePreset"));
    m_duplicate->setObjectName(QStringLiteral("duplicatePreset"));
    m_delete->setObjectName(QStringLiteral("deletePreset"));
    for (QPushButton *button : {m_rename, m_duplicate, m_delete}) {
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    grid->addLayout(buttons, 2, 1, 1, 2);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    box->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(box, 3, 2);

    // The platform code goes into Qt::UserRole, where shownMap reads it back from the first
    // selected item.
    for (const auto &platform : {qMakePair(tr("Windows"), 1), qMakePair(tr("Linux"), 2), qMakePair(tr("Mac"), 4)}) {
        auto *item = new QListWidgetItem(platform.first, m_platforms);
        item->setData(Qt::UserRole, platform.second);
    }
    connect(m_platforms, &QListWidget::itemSelectionChanged, this, &manageConfigPresets::loadPresets);
    connect(m_presets, &QListWidget::itemSelectionChanged, this, &manageConfigPresets::loadSelection);
    connect(m_rename, &QPushButton::clicked, this, &manageConfigPresets::renamePreset);
    connect(m_duplicate, &QPushButton::clicked, this, &manageConfigPresets::duplicatePreset);
    connect(m_delete, &QPushButton::clicked, this, &manageConfigPresets::deletePreset);
    // OK runs the overridden accept, which commits the working maps; Cancel goes straight to
    // QDialog::reject, so the edits are dropped.
    connect(box, &QDialogButtonBox::accepted, this, &manageConfigPresets::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setDefaultSizeButtonVisible(true);
    setDialogName(QStringLiteral("configurationPresets"));
    applySkin();
}

// The pointer refers into m_working, so edits through it reach the console only when accept runs.
QMap<QString, QByteArray> *manageConfigPresets::shownMap()
{
    const QList<QListWidgetItem *> chosen = m_platforms->selectedItems();
    return chosen.isEmpty() ? nullptr : &m_working.forPlatform(chosen.first()->data(Qt::UserRole).toInt());
}

void manageConfigPresets::loadPresets()
{
    m_presets->clear();
    const QList<QListWidgetItem *> chosen = m_platforms->selectedItems();
    // chosen has an item whenever shownMap returns a map, because both read the same platform
    // selection.
    if (QMap<QString, QByteArray> *map = shownMap()) {
        const int platform = chosen.first()->data(Qt::UserRole).toInt();
        for (auto it = map->cbegin(); it != map->cend(); ++it) {
            auto *item = new QListWidgetItem(it.key(), m_presets);
            item->setData(Qt::UserRole, platform);
        }
    }
    // Run after the rebuild so the buttons match the new preset selection rather than the cleared
    // one.
    loadSelection();
}

void manageConfigPresets::loadSelection()
{
    const bool selected = !m_presets->selectedItems().isEmpty();
    for (QPushButton *button : {m_rename, m_duplicate, m_delete})
        button->setEnabled(selected);
}

// Asks until the answer is not blank after trimming and is not a key of map other than own;
// returns false only when askText is cancelled. The name is kept as typed, spaces included.
// Example: with keys A and B, renaming A with own = A refuses B but accepts A again.
bool manageConfigPresets::askFreeName(const QString &initial, const QMap<QString, QByteArray> &map,
                                      const QString &own, QString *name)
{
    for (;;) {
        if (!m_prompts.askText(this, tr("Preset name:"), initial, name))
            return false;
        if (name->trimmed().isEmpty())
            m_prompts.checkFailed(this, tr("Preset name cannot be empty!"));
        else if (map.contains(*name) && *name != own)
            m_prompts.checkFailed(this, tr("Preset name already exists!"));
        else
            return true;
    }
}

void manageConfigPresets::renamePreset()
{
    QMap<QString, QByteArray> *map = shownMap();
    const QList<QListWidgetItem *> chosen = m_presets->selectedItems();
    if (!map || chosen.isEmpty())
        return;
    const QString current = chosen.first()->text();
    QString name;
    // Keeping the same name returns early, leaving the map and list untouched.
    if (!askFreeName(current, *map, current, &name) || name == current)
        return;
    // take removes the old key and returns its bytes, which go in under the new key; QMap keeps
    // keys sorted, so the renamed preset may move in the rebuilt list.
    map->insert(name, map->take(current));
    loadPresets();
}

void manageConfigPresets::duplicatePreset()
{
    QMap<QString, QByteArray> *map = shownMap();
    const QList<QListWidgetItem *> chosen = m_presets->selectedItems();
    if (!map || chosen.isEmpty())
        return;
    const QString source = chosen.first()->text();
    QString name;
    // The source's own name is taken too.
    if (!askFreeName(source, *map, QString(), &name))
        return;
    // The new key gets the source's bytes and the source entry stays.
    map->insert(name, map->value(source));
    loadPresets();
}

void manageConfigPresets::deletePreset()
{
    QMap<QString, QByteArray> *map = shownMap();
    const QList<QListWidgetItem *> chosen = m_presets->selectedItems();
    if (!map || chosen.isEmpty()
        || !m_prompts.ask(this, tr("Are you sure you want to remove the selected preset(s) ?")))
        return;
    // Each selected item is removed by its text, the key it was listed under.
    for (const QListWidgetItem *item : chosen)
        map->remove(item->text());
    loadPresets();
}

void manageConfigPresets::accept()
{
    // Replaces the console's maps with the working ones before the dialog closes.
    m_console = m_working;
    QSkinnedDialog::accept();
}
