// The graph colours and skins pages of the preferences dialog.
#include "preferencesDialog.h"

#include "PreferencesRows.h"

#include <widgets/RovaneTexts.h>

#include <QSkinnedInputDialog.h>
#include <QSkinnedMessageBox.h>
#include <SkinStore.h>
#include <core/ConsolePreferences.h>
#include <skin.h>

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The skins combo lists the built-in skins, then one separator item, then the user skins. The
// separator therefore sits at the combo row equal to the built-in count, and every row after it is
// one more than that skin's position in the list. For example, with 3 built-ins, row 3 is the
// separator and row 4 shows list position 3.
const int SeparatorRow = SkinStore::builtInCount;

// One graph colour: its index in the record, label and button name; the
// page places them by group, row and column.
struct ColorEntry
{
    // Key of this colour in m_prefs.color(), and the key under which its button is stored in
    // m_colorButtons.
    int index;
    // Marked by QT_TRANSLATE_NOOP only for extraction; buildColorsPage() translates it with tr()
    // in the preferencesDialog context.
    const char *label;
    // Used as the object name of the colour's push button.
    const char *button;
    int group; // 0 bandwidth, 1 counters, 2 bytes
    // Row and column inside the group's own grid. Each column takes two grid columns, the label
    // and then the button.
    int row;
    int column;
};

// The table's order is not the display order: each entry is placed by its group, row and column.
// Indices 0 to 30 each appear once.
const ColorEntry colorEntries[] = {
    {0, QT_TRANSLATE_NOOP("preferencesDialog", "Connected clients:"), "clr_connected_rc", 1, 0, 1},
    {1, QT_TRANSLATE_NOOP("preferencesDialog", "Connected controls:"), "clr_connected_ex", 1, 1, 1},
    {2, QT_TRANSLATE_NOOP("preferencesDialog", "Connected notificators:"), "clr_connected_not", 1, 2, 1},
    {3, QT_TRANSLATE_NOOP("preferencesDialog", "Active http(s) sessions:"), "clr_active_web_sessions", 1, 5, 1},
    {4, QT_TRANSLATE_NOOP("preferencesDialog", "Connected http:"), "clr_connected_http", 1, 3, 1},
    {5, QT_TRANSLATE_NOOP("preferencesDialog", "Connected https:"), "clr_connected_https", 1, 4, 1},
    {6, QT_TRANSLATE_NOOP("preferencesDialog", "Occupied clients:"), "clr_rc_used", 1, 4, 0},
    {7, QT_TRANSLATE_NOOP("preferencesDialog", "Paused clients:"), "clr_rc_paused", 1, 3, 0},
    {8, QT_TRANSLATE_NOOP("preferencesDialog", "Idle clients:"), "clr_rc_idle", 1, 2, 0},
    {9, QT_TRANSLATE_NOOP("preferencesDialog", "Unavailable clients"), "clr_rc_unavailable", 1, 1, 0},
    {10, QT_TRANSLATE_NOOP("preferencesDialog", "Registered clients"), "clr_rc_registered", 1, 0, 0},
    {11, QT_TRANSLATE_NOOP("preferencesDialog", "Total input Kb/s:"), "clr_total_in_kbs", 0, 0, 0},
    {12, QT_TRANSLATE_NOOP("preferencesDialog", "Total output Kb/s:"), "clr_total_out_kbs", 0, 0, 1},
    {13, QT_TRANSLATE_NOOP("preferencesDialog", "Controls input Kb/s:"), "clr_controls_in_kbs", 0, 1, 0},
    {14, QT_TRANSLATE_NOOP("preferencesDialog", "Controls output Kb/s:"), "clr_controls_out_kbs", 0, 1, 1},
    {15, QT_TRANSLATE_NOOP("preferencesDialog", "Clients input Kb/s:"), "clr_rc_in_kbs", 0, 2, 0},
    {16, QT_TRANSLATE_NOOP("preferencesDialog", "Clients output Kb/s:"), "clr_rc_out_kbs", 0, 2, 1},
    {17, QT_TRANSLATE_NOOP("preferencesDialog", "Notificators input Kb/s:"), "clr_notificators_in_kbs", 0, 3, 0},
    {18, QT_TRANSLATE_NOOP("preferencesDialog", "Notificators output Kb/s:"), "clr_notificators_out_kbs", 0, 3, 1},
    {19, QT_TRANSLATE_NOOP("preferencesDialog", "Http(s) input Kb/s:"), "clr_web_in_kbs", 0, 4, 0},
    {20, QT_TRANSLATE_NOOP("preferencesDialog", "Http(s) output Kb/s:"), "clr_web_out_kbs", 0, 4, 1},
    {21, QT_TRANSLATE_NOOP("preferencesDialog", "Clients input bytes:"), "clr_rc_in_bytes", 2, 1, 1},
    {22, QT_TRANSLATE_NOOP("preferencesDialog", "Control input bytes:"), "clr_control_in_bytes", 2, 2, 1},
    {23, QT_TRANSLATE_NOOP("preferencesDialog", "Control output bytes:"), "clr_control_out_bytes", 2, 2, 0},
    {24, QT_TRANSLATE_NOOP("preferencesDialog", "Clients output bytes:"), "clr_rc_out_bytes", 2, 1, 0},
    {25, QT_TRANSLATE_NOOP("preferencesDialog", "Notificators input bytes:"), "clr_notificators_in_bytes", 2, 4, 1},
    {26, QT_TRANSLATE_NOOP("preferencesDialog", "Notificators output bytes:"), "clr_notificators_out_bytes", 2, 4, 0},
    {27, QT_TRANSLATE_NOOP("preferencesDialog", "Http(s) input bytes:"), "clr_web_in_bytes", 2, 3, 1},
    {28, QT_TRANSLATE_NOOP("preferencesDialog", "Http(s) output bytes:"), "clr_web_out_bytes", 2, 3, 0},
    {29, QT_TRANSLATE_NOOP("preferencesDialog", "Total input bytes:"), "clr_total_in_bytes", 2, 0, 1},
    {30, QT_TRANSLATE_NOOP("preferencesDialog", "Total output bytes:"), "clr_total_out_bytes", 2, 0, 0},
};

} // namespace

// ---- Graph colours --------------------------------------------------------

QWidget *preferencesDialog::buildColorsPage()
{
    // Parented to innerDialog, so the page and all its children are deleted with the dialog.
    auto *page = new QWidget(innerDialog);
    page->setObjectName(QStringLiteral("page_2"));
    auto *layout = new QGridLayout(page);
    auto *samplesRow = new QHBoxLayout;
    samplesRow->addWidget(new QLabel(tr("Samples maximum allocable megabytes:"), page));
    m_maximumSamples = intEdit(QStringLiteral("stats_maximum_samples"),
                               &consolePreferences::maximumSamples, 1);
    samplesRow->addWidget(m_maximumSamples);
    samplesRow->addStretch();
    layout->addLayout(samplesRow, 0, 0);

    // Array positions match ColorEntry::group, so entry.group picks both the box and its grid.
    QGroupBox *groups[] = {new QGroupBox(tr("Bandwidth usage colors:"), page),
                           new QGroupBox(tr("Counters colors:"), page),
                           new QGroupBox(tr("Bytes counters colors:"), page)};
    QGridLayout *grids[3];
    for (int g = 0; g < 3; ++g)
        grids[g] = new QGridLayout(groups[g]);
    // For each entry, the label goes to grid column 2*column and the button to 2*column+1. Entry
    // 12 (group 0, row 0, column 1), for instance, puts its label at (0,2) and its button at
    // (0,3).
    for (const ColorEntry &entry : colorEntries) {
        QGroupBox *box = groups[entry.group];
        auto *button = new QPushButton(box);
        button->setObjectName(QLatin1String(entry.button));
        // Off so that a focused colour button does not become the dialog's default button and take
        // the Enter key.
        button->setAutoDefault(false);
        grids[entry.group]->addWidget(new QLabel(tr(entry.label), box), entry.row,
                                      entry.column * 2);
        grids[entry.group]->addWidget(button, entry.row, entry.column * 2 + 1);
        // Two maps tie the page together: index to button for editedColor(), and button to the
        // colour being edited. Edits stay in m_buttonColors and never write to m_prefs here.
        m_colorButtons.insert(entry.index, button);
        m_buttonColors.insert(button, m_prefs.color(entry.index));
        connect(button, &QPushButton::clicked, this, &preferencesDialog::changeButtonColor);
        updateColorButton(button);
    }
    // One above the other: side by side they would not fit a small screen.
    layout->addWidget(groups[0], 1, 0);
    // The boxes stack as bandwidth, bytes, counters, which is not their array order.
    layout->addWidget(groups[2], 2, 0);
    layout->addWidget(groups[1], 3, 0);
    // The empty stretching row below the groups keeps them at the top of a tall page.
    layout->setRowStretch(4, 1);
    return page;
}

// Finds the index's button, then that button's colour. An index with no button gives a null
// button, and looking up a missing key yields a default-constructed, invalid QColor.
QColor preferencesDialog::editedColor(int index) const
{
    return m_buttonColors.value(m_colorButtons.value(index));
}

void preferencesDialog::updateColorButton(QPushButton *button)
{
    // An 8 by 8 swatch of the edited colour becomes the button's icon; the button has no text.
    QPixmap picture(8, 8);
    picture.fill(m_buttonColors.value(button));
    button->setIcon(QIcon(picture));
}

void preferencesDialog::changeButtonColor()
{
    // Every colour button shares this slot, so sender() tells which one was clicked. A sender that
    // is not a known colour button is ignored.
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button || !m_buttonColors.contains(button))
        return;
    const QColor chosen = pickColor(m_buttonColors.value(button), this);
    // An invalid colour from pickColor() is taken as a cancel, and the old colour stays.
    if (!chosen.isValid())
        return;
    m_buttonColors.insert(button, chosen);
    updateColorButton(button);
}

// ---- Skins ----------------------------------------------------------------

QWidget *preferencesDialog::buildSkinsPage()
{
    auto *page = new QWidget(innerDialog);
    page->setObjectName(QStringLiteral("page_3"));
    auto *layout = new QVBoxLayout(page);
    m_skinsCombo = new QComboBox(page);
    m_skinsCombo->setObjectName(QStringLiteral("skinsCombo"));
    // Makes a push button that does not become the default on focus and is wired to the given
    // member slot.
    auto button = [&](const QString &name, const QString &text, void (preferencesDialog::*slot)()) {
        auto *pushButton = new QPushButton(text, page);
        pushButton->setObjectName(name);
        pushButton->setAutoDefault(false);
        connect(pushButton, &QPushButton::clicked, this, slot);
        return pushButton;
    };
    m_addSkin = button(QStringLiteral("addNewSkin"), tr("Add new"), &preferencesDialog::addNewSkin);
    m_renameSkin = button(QStringLiteral("renameSkin"), tr("Rename"), &preferencesDialog::renameSkin);
    m_deleteSkin = button(QStringLiteral("deleteSkin"), tr("Delete"), &preferencesDialog::deleteSkin);
    m_previewSkin = button(QStringLiteral("preview"), tr("Preview"), &preferencesDialog::preview);
    m_applySkin = button(QStringLiteral("applySkin"), tr("Apply now"),
                         &preferencesDialog::applyCurrentSkin);
    // The buttons go on the next line where the page is too narrow for them.
    layout->addLayout(PreferencesRows::wrappingRow(
        {PreferencesRows::together(page, {new QLabel(tr("Default skin:"), page), m_skinsCombo}),
         PreferencesRows::together(page, {m_addSkin, m_renameSkin, m_deleteSkin}),
         PreferencesRows::together(page, {m_previewSkin, m_applySkin})}));
    auto *sheet = new QGroupBox(tr("Style sheet"), page);
    auto *sheetLayout = new QVBoxLayout(sheet);
    m_styleSheetEdit = new QPlainTextEdit(sheet);
    m_styleSheetEdit->setObjectName(QStringLiteral("styleSheetEdit"));
    sheetLayout->addWidget(m_styleSheetEdit);
    layout->addWidget(sheet, 1);

    // The working copy the page edits. Choosing a combo row copies a listed skin into it, and
    // applying copies it back to a user skin. Its modified flag drives the discard prompt and the
    // Apply button.
    m_workingSkin = new skin(this);
    // Changing the row loads that skin into the editor; any typing in the sheet marks the working
    // copy modified.
    connect(m_skinsCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &preferencesDialog::skinComboSelectionChanged);
    connect(m_styleSheetEdit, &QPlainTextEdit::textChanged, this,
            &preferencesDialog::skinItemsChanged);
    return page;
}

// Maps a combo row to a position in the skins list by stepping over the separator. With 3
// built-ins, row 2 stays 2 and row 4 becomes 3. The separator row itself maps to itself, so
// callers exclude it first; row -1 stays -1.
int preferencesDialog::skinPosition(int row) const
{
    return row > SeparatorRow ? row - 1 : row;
}

void preferencesDialog::fillSkinsCombo()
{
    m_skinsCombo->clear();
    const QList<skin *> &skins = *m_context.skins;
    for (int i = 0; i < skins.size(); ++i) {
        // The separator goes in right after the last built-in. A list shorter than the built-in
        // count gets no separator.
        m_skinsCombo->addItem(skins.at(i)->name);
        if (i == SeparatorRow - 1)
            m_skinsCombo->addItem(QStringLiteral("-----------"));
    }
    // A current skin not in the list selects row 0. Otherwise positions from the built-in count on
    // shift down one row: with 3 built-ins, position 5 becomes row 6.
    const int position = skins.indexOf(*m_context.currentSkin);
    const int row = position < 0 ? 0 : (position >= SeparatorRow ? position + 1 : position);
    m_skinsCombo->setCurrentIndex(row);
    updateSkinButtons();
}

void preferencesDialog::skinComboSelectionChanged()
{
    // Declining the discard prompt puts the combo back on the working skin's row and keeps its
    // unsaved edits.
    if (m_workingSkin->modified
        && QSkinnedMessageBox::warning(this, RovaneTexts::title(),
                                       tr("Current skin has been modified, are you sure you want "
                                          "to continue without saving the changes ?"),
                                       QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes) {
        reloadPreviousSkin();
        return;
    }
    // Either the edits were accepted as lost or there were none, so the copy loaded below starts
    // clean.
    m_workingSkin->modified = false;
    const int row = m_skinsCombo->currentIndex();
    // The separator cannot be chosen: the combo jumps back to the working skin's row.
    if (row == SeparatorRow) {
        reloadPreviousSkin();
        return;
    }
    const int position = skinPosition(row);
    // Row -1, which a cleared combo reports, maps to -1 and stops here.
    if (position < 0 || position >= m_context.skins->size())
        return;
    m_workingSkin->copyFrom(m_context.skins->at(position));
    {
        // Blocked so that loading the sheet does not reach skinItemsChanged() and mark the fresh
        // copy modified.
        const QSignalBlocker blocker(m_styleSheetEdit);
        m_styleSheetEdit->clear();
        m_styleSheetEdit->setPlainText(m_workingSkin->styleSheet);
    }
    updateSkinButtons();
}

void preferencesDialog::reloadPreviousSkin()
{
    const QSignalBlocker blocker(m_skinsCombo);
    int row = 0;
    // Searches from the last row for the working skin's name, skipping the separator; the last row
    // with that text wins, and no match selects row 0. Signals are blocked, so going back does not
    // run skinComboSelectionChanged() again.
    for (int i = m_skinsCombo->count() - 1; i >= 0; --i)
        if (i != SeparatorRow && m_skinsCombo->itemText(i) == m_workingSkin->name) {
            row = i;
            break;
        }
    m_skinsCombo->setCurrentIndex(row);
}

void preferencesDialog::updateSkinButtons()
{
    // Only rows after the separator are user skins. Built-in skins cannot be renamed, deleted or
    // have their sheet edited, and Apply is live only while the working copy has unsaved changes.
    const bool userSkin = m_skinsCombo->currentIndex() > SeparatorRow;
    m_addSkin->setEnabled(true);
    m_renameSkin->setEnabled(userSkin);
    m_deleteSkin->setEnabled(userSkin);
    m_styleSheetEdit->setEnabled(userSkin);
    m_applySkin->setEnabled(m_workingSkin->modified);
    m_previewSkin->setEnabled(true);
}

void preferencesDialog::skinItemsChanged()
{
    // Reached on every change to the sheet text, except while loading a skin with signals blocked.
    m_workingSkin->modified = true;
    updateSkinButtons();
}

void preferencesDialog::applyCurrentSkin()
{
    const int row = m_skinsCombo->currentIndex();
    const int position = skinPosition(row);
    // Skips an empty combo and the separator.
    if (row >= 0 && row != SeparatorRow && position < m_context.skins->size()) {
        m_workingSkin->styleSheet = m_styleSheetEdit->toPlainText();
        // A built-in skin keeps its own sheet: its editor is read-only here.
        if (position >= SkinStore::builtInCount)
            m_context.skins->at(position)->copyFrom(m_workingSkin);
        // Cleared for built-ins too, so Apply turns off even though nothing was written back.
        m_workingSkin->modified = false;
    }
    updateSkinButtons();
}

void preferencesDialog::preview()
{
    // The application's sheet becomes the shared resource sheet followed by the edited text, so
    // the edited rules come after the shared ones. m_previewShown records that a preview replaced
    // the application's sheet.
    qApp->setStyleSheet(SkinStore::readResource(QStringLiteral(":/Styles/shared.qss"))
                        + m_styleSheetEdit->toPlainText());
    m_previewShown = true;
}

// Keeps asking until the user cancels, which returns a null QString, or gives a usable name. A
// valid name that no listed skin has is accepted. When unchangedName is not null, as for a rename,
// the unchanged name or an empty answer is also accepted and returned as is. Every retry proposes
// the original text again, not the rejected one.
QString preferencesDialog::askSkinName(const QString &proposed, const QString &unchangedName)
{
    for (;;) {
        bool ok = false;
        const QString name =
            QSkinnedInputDialog::getText(this, RovaneTexts::title(), tr("Skin name:"),
                                         QLineEdit::Normal, proposed, &ok);
        if (!ok)
            return QString();
        if (!unchangedName.isNull() && (name == unchangedName || name.isEmpty()))
            return name;
        // The name becomes the skin's file name in the skins folder.
        if (!SkinStore::isValidSkinName(name)) {
            QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                         tr("A skin name must be usable as a file name: not "
                                            "empty, not \".\" or \"..\", without \"/\" or "
                                            "\"\\\"."));
            continue;
        }
        bool taken = false;
        // Checked against every listed skin, built-ins included, so names stay unique across the
        // whole combo.
        for (const skin *existing : qAsConst(*m_context.skins))
            taken = taken || existing->name == name;
        if (!taken)
            return name;
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("Skin name already exists!"));
    }
}

void preferencesDialog::addNewSkin()
{
    const QString name = askSkinName(tr("Untitled"), QString());
    // Cancel yields a null string, which isEmpty() also catches.
    if (name.isEmpty())
        return;
    // Parented to m_context.skinsOwner rather than the dialog, and appended to the end of the
    // list, which lines up with the combo's last row.
    auto *added = new skin(m_context.skinsOwner);
    added->copyFrom(m_workingSkin);
    added->setName(name);
    m_context.skins->append(added);
    {
        // The row is added and selected silently; the direct call below then runs the selection
        // logic once, including the discard prompt if the working copy was modified.
        const QSignalBlocker blocker(m_skinsCombo);
        m_skinsCombo->addItem(name);
        m_skinsCombo->setCurrentIndex(m_skinsCombo->count() - 1);
    }
    skinComboSelectionChanged();
}

void preferencesDialog::renameSkin()
{
    const int row = m_skinsCombo->currentIndex();
    // Built-in rows and the separator cannot be renamed.
    if (row <= SeparatorRow)
        return;
    const QString oldName = m_skinsCombo->itemText(row);
    const QString name = askSkinName(oldName, oldName);
    if (name.isEmpty() || name == oldName)
        return;
    // For a row after the separator, row - 1 is the same list position skinPosition() gives. The
    // working copy is renamed too, so reloadPreviousSkin() still finds its row by name.
    m_context.skins->at(row - 1)->setName(name);
    m_skinsCombo->setItemText(row, name);
    m_workingSkin->setName(name);
}

void preferencesDialog::deleteSkin()
{
    const int row = m_skinsCombo->currentIndex();
    // Only user skins, the rows after the separator, can be deleted.
    if (row <= SeparatorRow)
        return;
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(),
                                     tr("Are you sure you want to remove the selected skin ?"),
                                     QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_skinsCombo->removeItem(row);
    m_skinsCombo->setCurrentIndex(0);
    // Same row-to-position mapping as renameSkin(). The skin leaves the list before it is deleted.
    skin *removed = m_context.skins->takeAt(row - 1);
    // The console keeps a skin of its own list in force until the next OK.
    if (*m_context.currentSkin == removed)
        *m_context.currentSkin = m_context.skins->value(0);
    delete removed;
    // The deleted skin's unsaved edits are dropped without a prompt, and the selection logic loads
    // row 0 into the working copy.
    m_workingSkin->modified = false;
    skinComboSelectionChanged();
}
