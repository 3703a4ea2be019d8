/*
 * Builds four modal editors for node settings entries: a 64-button processor affinity picker, an
 * instance priority override editor, a time rule editor and a network drive mapping editor. The
 * first three are filled from a borrowed object handed to their setter and, on OK, check their
 * fields and write back into that object; the drive editor instead builds a fresh map that the
 * caller reads with map() after OK. The override editor opens the affinity picker itself, and the
 * drive editor opens a share picker, each as a nested modal loop.
 */
#include "nodeSettingsEditors.h"

#include "SharePicker.h"

#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimeEdit>

using RClientLib::RDriveMap;
using RClientLib::RPriorityOverride;
using RClientLib::RTimeRule;

namespace {

// The buttons sit in dialog, the widget that holds the layout, while OK and Cancel end owner:
// skinned dialogs pass their innerDialog and themselves, a plain QDialog passes itself twice.
QDialogButtonBox *okCancel(QDialog *dialog, QDialog *owner)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, owner, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, owner, &QDialog::reject);
    return buttons;
}

} // namespace

affinityCalculatorDlg::affinityCalculatorDlg(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    innerDialog->setObjectName(QStringLiteral("affinityCalculatorDlg"));
    setWindowTitle(tr("Affinity mask calculator"));
    setWindowModality(Qt::ApplicationModal);
    auto *grid = new QGridLayout(innerDialog);
    grid->setObjectName(QStringLiteral("gridLayout"));
    // Buttons are named cpu1 to cpu64 so setMask and preAccept can find them again by name; they
    // lie eight to a row, so CPU 10 goes to row 1, column 1, and all start checked.
    for (int n = 1; n <= 64; ++n) {
        auto *cpu = new QPushButton(tr("CPU %1").arg(n), innerDialog);
        cpu->setObjectName(QStringLiteral("cpu%1").arg(n));
        cpu->setCheckable(true);
        cpu->setChecked(true);
        cpu->setAutoDefault(false);
        grid->addWidget(cpu, (n - 1) / 8, (n - 1) % 8);
    }
    auto *ok = new QPushButton(tr("OK"), innerDialog);
    ok->setObjectName(QStringLiteral("OK"));
    auto *cancel = new QPushButton(tr("Cancel"), innerDialog);
    cancel->setObjectName(QStringLiteral("Cancel"));
    // OK and Cancel take the two rightmost cells of a ninth row under the processor grid.
    grid->addWidget(ok, 8, 6);
    grid->addWidget(cancel, 8, 7);
    // OK goes through preAccept so the mask is read from the buttons before the dialog closes;
    // Cancel leaves m_mask as setMask left it.
    connect(ok, &QPushButton::clicked, this, &affinityCalculatorDlg::preAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    innerDialog->resize(742, 273);
    setResizable(false);
    applySkin();
}

void affinityCalculatorDlg::setMask(quint64 mask)
{
    // Bit n-1 drives button n: a mask of 0x5 checks CPU 1 and CPU 3 and unchecks the other 62.
    m_mask = mask;
    for (int n = 1; n <= 64; ++n)
        if (auto *cpu = innerDialog->findChild<QPushButton *>(QStringLiteral("cpu%1").arg(n)))
            cpu->setChecked(mask & (quint64(1) << (n - 1)));
}

void affinityCalculatorDlg::preAccept()
{
    // Rebuilt from zero, so a button turned off clears its bit; with only CPU 2 and CPU 64 checked
    // the mask is 0x8000000000000002.
    quint64 mask = 0;
    for (int n = 1; n <= 64; ++n) {
        auto *cpu = innerDialog->findChild<QPushButton *>(QStringLiteral("cpu%1").arg(n));
        if (cpu && cpu->isChecked())
            mask |= quint64(1) << (n - 1);
    }
    m_mask = mask;
    accept();
}

editPriorityOverride::editPriorityOverride(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("editOverrideClass"));
    setWindowTitle(tr("Instance's priorities override"));
    setWindowModality(Qt::ApplicationModal);
    auto *grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    m_instanceId = new QLineEdit(QStringLiteral("1"), this);
    m_instanceId->setObjectName(QStringLiteral("instanceId"));
    // Instance IDs from 1 to 512 and priorities from 1 to 65535; accept reports any other text
    // through refusesOutOfRange.
    m_instanceId->setValidator(new QIntValidator(1, 512, m_instanceId));
    m_priority = new QLineEdit(QStringLiteral("1"), this);
    m_priority->setObjectName(QStringLiteral("priority"));
    m_priority->setValidator(new QIntValidator(1, 65535, m_priority));
    m_procPriority = new QComboBox(this);
    m_procPriority->setObjectName(QStringLiteral("procPriority"));
    // Index i stands for process priority i+1, 1 Idle to 4 Realtime; Normal is the default.
    m_procPriority->addItems({tr("Idle"), tr("Normal"), tr("High"), tr("Realtime")});
    m_procPriority->setCurrentIndex(1);
    // Free text with no validator: accept reads it as hexadecimal with or without a 0x prefix.
    m_affinityMask = new QLineEdit(QStringLiteral("0x0"), this);
    m_affinityMask->setObjectName(QStringLiteral("affinityMask"));
    m_instanceId->setMaximumWidth(60);
    m_priority->setMaximumWidth(60);
    grid->addWidget(new QLabel(tr("Instance ID:")), 0, 0);
    grid->addWidget(m_instanceId, 0, 2);
    grid->addWidget(new QLabel(tr("Priority:")), 1, 0);
    grid->addWidget(m_priority, 1, 2);
    grid->addWidget(new QLabel(tr("Process priority:")), 2, 0, 1, 2);
    grid->addWidget(m_procPriority, 2, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Instance affinity mask:")), 3, 0);
    grid->addWidget(m_affinityMask, 3, 2);
    auto *calculate = new QPushButton(tr("Calculate"), this);
    calculate->setObjectName(QStringLiteral("calculateAffinityMask"));
    calculate->setAutoDefault(false);
    grid->addWidget(calculate, 3, 3);
    connect(calculate, &QPushButton::clicked, this, &editPriorityOverride::calculateAffinity);
    // okCancel gets this twice since a plain QDialog lays out on itself.
    grid->addWidget(okCancel(this, this), 4, 1, 1, 3);
}

void editPriorityOverride::setOverride(RPriorityOverride *priorityOverride)
{
    // Borrowed and may be null; then the fields keep their defaults and accept writes nothing.
    m_override = priorityOverride;
    if (!m_override)
        return;
    m_instanceId->setText(QString::number(m_override->getInstanceId()));
    m_priority->setText(QString::number(m_override->getInstancePriority()));
    const int process = m_override->getInstanceProcessPriority();
    // A stored process priority outside 1 to 4 shows as Normal.
    m_procPriority->setCurrentIndex(process >= 1 && process <= 4 ? process - 1 : 1);
    // The mask shows in lower-case hexadecimal, so 255 reads 0xff.
    m_affinityMask->setText(QStringLiteral("0x") + QString::number(m_override->getAffinityMask(), 16));
}

// Opens on the stored mask, not the typed text; an accepted mask is stored
// at once, whatever becomes of the editor.
void editPriorityOverride::calculateAffinity()
{
    if (!m_override)
        return;
    // Parentless and run with exec(), so it blocks here as its own modal loop and is gone when the
    // method returns.
    affinityCalculatorDlg calculator;
    calculator.setMask(m_override->getAffinityMask());
    if (calculator.exec() != QDialog::Accepted)
        return;
    m_override->setAffinityMask(calculator.getMask());
    m_affinityMask->setText(QStringLiteral("0x") + QString::number(calculator.getMask(), 16));
}

// A validator lets an empty or partial number (0, a digit too few) stand in
// its field; such a number never reaches the override.
bool editPriorityOverride::refusesOutOfRange(QLineEdit *field, const QString &name)
{
    if (field->hasAcceptableInput())
        return false;
    // Only called for m_instanceId and m_priority, both given a QIntValidator in the constructor,
    // so the cast holds and the message quotes that validator's range, e.g. 1 to 512 for the
    // instance ID.
    const auto *range = static_cast<const QIntValidator *>(field->validator());
    QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                 tr("%1 must be a whole number from %2 to %3.")
                                     .arg(name)
                                     .arg(range->bottom())
                                     .arg(range->top()),
                                 QMessageBox::Ok);
    field->setFocus();
    field->selectAll();
    return true;
}

void editPriorityOverride::accept()
{
    // The instance ID is checked first and the first refusal keeps the dialog open, so only one
    // message shows at a time.
    if (refusesOutOfRange(m_instanceId, tr("The instance ID"))
        || refusesOutOfRange(m_priority, tr("The priority")))
        return;
    if (m_override) {
        m_override->setInstanceId(m_instanceId->text().toInt());
        m_override->setInstancePriority(m_priority->text().toInt());
        // Combo index 0 to 3 goes back as process priority 1 to 4.
        m_override->setInstanceProcessPriority(m_procPriority->currentIndex() + 1);
        QString mask = m_affinityMask->text().trimmed();
        // With the prefix removed in either case, "0X1F" and "1f" both parse as 0x1f.
        if (mask.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            mask = mask.mid(2);
        bool ok = false;
        const qulonglong value = mask.toULongLong(&ok, 16);
        // Text that is not valid hexadecimal, such as an empty field, "0xzz" or a value wider than
        // 64 bits, stores a mask of 0.
        m_override->setAffinityMask(ok ? value : 0);
    }
    QDialog::accept();
}

editTimeRule::editTimeRule(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    innerDialog->setObjectName(QStringLiteral("editTimeRuleClass"));
    setWindowTitle(tr("Edit rule"));
    setWindowModality(Qt::ApplicationModal);
    auto *grid = new QGridLayout(innerDialog);
    const QStringList days = {tr("Monday"), tr("Tuesday"), tr("Wednesday"), tr("Thursday"),
                              tr("Friday"), tr("Saturday"), tr("Sunday")};
    // Made without a parent; each becomes a child of innerDialog when the grid places it.
    m_ruleType = new QComboBox;
    m_ruleType->addItems({tr("Day range"), tr("Time span")});
    m_startingDay = new QComboBox;
    m_startingDay->addItems(days);
    m_endingDay = new QComboBox;
    m_endingDay->addItems(days);
    m_startingDate = new QDateEdit(QDate::currentDate());
    m_endingDate = new QDateEdit(QDate::currentDate());
    m_startingHour = new QTimeEdit;
    m_endingHour = new QTimeEdit;
    m_clientStatus = new QComboBox;
    m_clientStatus->addItems({tr("Disabled"), tr("Enabled")});
    m_dayLabels[0] = new QLabel(tr("Starting day:"));
    m_dayLabels[1] = new QLabel(tr("Ending day:"));
    m_dateLabels[0] = new QLabel(tr("Starting date:"));
    m_dateLabels[1] = new QLabel(tr("Ending date:"));
    // Rows are label then editor; the day and date labels are kept in members so typeChanged can
    // hide each label with its editor.
    QWidget *rows[][2] = {{new QLabel(tr("Rule type:")), m_ruleType},
                          {m_dayLabels[0], m_startingDay},
                          {m_dayLabels[1], m_endingDay},
                          {m_dateLabels[0], m_startingDate},
                          {m_dateLabels[1], m_endingDate},
                          {new QLabel(tr("Starting hour:")), m_startingHour},
                          {new QLabel(tr("Ending hour:")), m_endingHour},
                          {new QLabel(tr("Rule action:")), m_clientStatus}};
    for (int row = 0; row < 8; ++row) {
        grid->addWidget(rows[row][0], row, 0);
        grid->addWidget(rows[row][1], row, 1);
    }
    // The empty ninth row takes spare height, keeping the buttons at the bottom when rows are
    // hidden.
    grid->setRowStretch(8, 1);
    grid->addWidget(okCancel(innerDialog, this), 9, 0, 1, 2);
    connect(m_ruleType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &editTimeRule::typeChanged);
    // Called once by hand because the signal fires only on a later change; it sets the first view
    // to Day range, with day rows shown and date rows hidden.
    typeChanged();
    innerDialog->resize(284, 289);
    setResizable(false);
    applySkin();
}

QDateTime editTimeRule::instant(long long seconds)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<quint32>(seconds), Qt::LocalTime);
}

void editTimeRule::typeChanged()
{
    // Index 1 is Time span, which edits calendar dates; index 0, Day range, edits weekdays.
    const bool span = m_ruleType->currentIndex() == 1;
    for (QWidget *w : {static_cast<QWidget *>(m_startingDay), static_cast<QWidget *>(m_endingDay),
                       static_cast<QWidget *>(m_dayLabels[0]), static_cast<QWidget *>(m_dayLabels[1])})
        w->setVisible(!span);
    for (QWidget *w : {static_cast<QWidget *>(m_startingDate), static_cast<QWidget *>(m_endingDate),
                       static_cast<QWidget *>(m_dateLabels[0]), static_cast<QWidget *>(m_dateLabels[1])})
        w->setVisible(span);
}

void editTimeRule::setRule(RTimeRule *rule)
{
    // Borrowed and may be null; with null the editor keeps its defaults and accept only closes.
    m_rule = rule;
    if (!m_rule)
        return;
    // A rule just added holds no instants yet: it opens at today rather
    // than at the epoch.
    const bool added = m_rule->getRuleStart() == 0 && m_rule->getRuleEnd() == 0;
    const QDateTime today(QDate::currentDate(), QTime(0, 0), Qt::LocalTime);
    // Only both instants at 0 count as a new rule; one instant at 0 is still read as stored.
    const QDateTime start = added ? today : instant(m_rule->getRuleStart());
    const QDateTime end = added ? today : instant(m_rule->getRuleEnd());
    // Only type 1 opens as Time span; any other stored type shows as Day range.
    m_ruleType->setCurrentIndex(m_rule->getType() == 1 ? 1 : 0);
    // The day of the month of the stored instant picks the weekday: day 3 shows Wednesday, and a
    // day past 7, as a Time span rule may hold, falls back to Monday.
    const auto weekday = [](const QDateTime &at) {
        const int day = at.date().day();
        return day >= 1 && day <= 7 ? day - 1 : 0;
    };
    m_startingDay->setCurrentIndex(weekday(start));
    m_endingDay->setCurrentIndex(weekday(end));
    m_startingDate->setDate(start.date());
    m_endingDate->setDate(end.date());
    m_startingHour->setTime(start.time());
    m_endingHour->setTime(end.time());
    // Availability 1 shows Enabled; any other value shows Disabled.
    m_clientStatus->setCurrentIndex(m_rule->getAvailability() == 1 ? 1 : 0);
}

void editTimeRule::accept()
{
    const bool span = m_ruleType->currentIndex() == 1;
    QDate startDate = m_startingDate->date();
    QDate endDate = m_endingDate->date();
    // Equal dates pass, and the hours are never compared, so a span may end earlier on its one day
    // than it starts.
    if (span && endDate < startDate) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                     tr("Ending date must be greater than the starting one!"),
                                     QMessageBox::Ok);
        return;
    }
    if (!span) {
        // Day range needs an ending weekday no earlier than the starting one, so Friday to Monday
        // is refused.
        if (m_endingDay->currentIndex() < m_startingDay->currentIndex()) {
            QSkinnedMessageBox::critical(this, RovaneTexts::title(),
                                         tr("Ending day must be greater than the starting one!"),
                                         QMessageBox::Ok);
            return;
        }
        // Weekdays travel as the day of the month.
        const QDate today = QDate::currentDate();
        // Days 1 to 7 exist in every month, so these dates are always valid: Tuesday to Friday
        // become the 2nd and 5th of the current month.
        startDate = QDate(today.year(), today.month(), m_startingDay->currentIndex() + 1);
        endDate = QDate(today.year(), today.month(), m_endingDay->currentIndex() + 1);
    }
    if (m_rule) {
        m_rule->setType(span ? 1 : 0);
        // Index 0 Disabled or 1 Enabled is stored as availability 0 or 1, the values setRule reads
        // back.
        m_rule->setAvailability(m_clientStatus->currentIndex());
        // Both instants are taken in local time, the zone instant uses when reading them back.
        m_rule->setRuleTimeSpan(QDateTime(startDate, m_startingHour->time(), Qt::LocalTime).toSecsSinceEpoch(),
                                QDateTime(endDate, m_endingHour->time(), Qt::LocalTime).toSecsSinceEpoch());
    }
    QSkinnedDialog::accept();
}

AddNetworkDrive::AddNetworkDrive(const QStringList &usedLetters, const RService::WindowsLogin &windows,
                                 QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_windows(windows)
{
    innerDialog->setObjectName(QStringLiteral("AddNetworkDriveClass"));
    setWindowTitle(tr("Configure Drive Mapping"));
    setWindowModality(Qt::ApplicationModal);
    auto *grid = new QGridLayout(innerDialog);
    m_localDrive = new QComboBox;
    // Offers D: to Z:, leaving out any in usedLetters; a letter matches in either case but only in
    // the same "X:" form.
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        const QString drive = tr("%1:").arg(QLatin1Char(letter));
        if (!usedLetters.contains(drive, Qt::CaseInsensitive))
            m_localDrive->addItem(drive);
    }
    m_networkPath = new QLineEdit;
    m_networkPath->setObjectName(QStringLiteral("networkPath"));
    m_networkPath->setMinimumWidth(300);
    m_connection = new QComboBox;
    m_connection->addItems({tr("On service startup"), tr("On job startup")});
    m_disconnection = new QComboBox;
    m_disconnection->addItems({tr("On service shutdown"), tr("On job completation"), tr("Never")});
    grid->addWidget(new QLabel(tr("Drive:")), 0, 0);
    grid->addWidget(m_localDrive, 0, 1);
    grid->addWidget(new QLabel(tr("Network path:")), 1, 0);
    grid->addWidget(m_networkPath, 1, 1);
    auto *pick = new QPushButton(tr("..."));
    pick->setObjectName(QStringLiteral("pickPath"));
    // As narrow as its "..." allows in the skin's padding, and no narrower.
    pick->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    grid->addWidget(pick, 1, 2);
    connect(pick, &QPushButton::clicked, this, &AddNetworkDrive::selectPath);
    grid->addWidget(new QLabel(tr("Connection policy:")), 2, 0);
    grid->addWidget(m_connection, 2, 1);
    grid->addWidget(new QLabel(tr("Disconnection policy:")), 3, 0);
    grid->addWidget(m_disconnection, 3, 1);
    // OK runs preAccept to check the path first; Cancel closes at once.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    connect(buttons, &QDialogButtonBox::accepted, this, &AddNetworkDrive::preAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 4, 0, 1, 3);
    applySkin();
}

void AddNetworkDrive::setMap(const RDriveMap &map)
{
    // Upper-cased to match the offered "D:" form.
    const QString drive = QString::fromUtf8(map.getDrive()).toUpper();
    // A drive missing from the list, such as one given in usedLetters, is put back at the top so
    // the map's own drive shows; an empty drive adds nothing and index 0, the first offered
    // letter, is selected.
    if (m_localDrive->findText(drive) < 0 && !drive.isEmpty())
        m_localDrive->insertItem(0, drive);
    m_localDrive->setCurrentIndex(std::max(0, m_localDrive->findText(drive)));
    m_networkPath->setText(QString::fromUtf8(map.getPath()));
    // Policies are stored as the combo index: connection 0 service startup, 1 job startup;
    // disconnection 0 service shutdown, 1 job completion, 2 never.
    m_connection->setCurrentIndex(map.getConnectionPolicy());
    m_disconnection->setCurrentIndex(map.getDisconnectionPolicy());
}

RDriveMap AddNetworkDrive::map() const
{
    RDriveMap map;
    // With every letter taken and no map set, the combo box is empty and the drive goes out as
    // empty text.
    map.setDrive(m_localDrive->currentText().toUtf8());
    map.setPath(m_networkPath->text().toUtf8());
    // A combo box with no current item returns -1, which is stored as 0.
    map.setConnectionPolicy(std::max(0, m_connection->currentIndex()));
    map.setDisconnectionPolicy(std::max(0, m_disconnection->currentIndex()));
    return map;
}

void AddNetworkDrive::lockDrive(bool locked)
{
    // Only the drive is locked; path and policies stay editable.
    m_localDrive->setEnabled(!locked);
}

void AddNetworkDrive::selectPath()
{
    // Runs as a nested modal loop over this dialog, using the login given to the constructor.
    SharePicker picker(m_windows, this);
    // The picker gives a share, never a folder below one.
    if (picker.exec() == QDialog::Accepted && !picker.chosenPath().isEmpty())
        m_networkPath->setText(picker.chosenPath());
}

void AddNetworkDrive::preAccept()
{
    // Two backslashes, the server, one backslash and the share; a folder
    // below the share matches too.
    static const QRegularExpression share(
        QRegularExpression::anchoredPattern(QStringLiteral(R"re(\\\\([^\/:*?"<>|]+)\\([^\/:*?"<>|]+))re")));
    // E.g. "\\fileserver\data" and "\\fileserver\data\reports" pass, while "fileserver\data" and
    // "\\fileserver" do not, nor does any path holding /, :, *, ?, ", <, > or |.
    const QString path = m_networkPath->text();
    // A "#" would split the mapping's entry in the settings record.
    if (!share.match(path).hasMatch() || path.contains(QLatin1Char('#'))) {
        QSkinnedMessageBox::critical(
            this, RovaneTexts::title(),
            QObject::tr("Network share path is not valid! It must matches the \"\\\\Server\\ShareName\" syntax!"),
            QMessageBox::Ok);
        return;
    }
    // The caller then reads the result through map().
    accept();
}
