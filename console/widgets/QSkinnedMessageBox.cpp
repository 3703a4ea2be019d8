/*
 * Shows a modal message box built in code, with the icon, the text and a centred row of push
 * buttons in one grid. The four public statics pick a style icon and pass it through showBox to
 * build. build sizes the text, runs the box with exec() and maps the clicked button back to its
 * QMessageBox value. buttonPressed records that button before it closes the box.
 */
#include "QSkinnedMessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

// The widest a box's text runs on one line, half the screen at most: a
// longer text wraps, so that the box and its buttons stay on the screen.
constexpr int WidestText = 500;

} // namespace

QSkinnedMessageBox::QSkinnedMessageBox(QWidget *parent, Qt::WindowFlags flags, bool resizable)
    : QSkinnedDialog(parent, flags, resizable)
    , m_buttonsRow(new QHBoxLayout)
    , m_contentGrid(new QGridLayout)
    , m_textLabel(new QLabel(innerDialog))
    , m_iconLabel(new QLabel(innerDialog))
{
    // The stretch added here and the one build adds after the buttons keep the row centred.
    m_buttonsRow->addStretch();
    m_textLabel->setObjectName(QStringLiteral("messageText"));
    // The label starts unwrapped so that wrapLongText can measure the text's width on one line.
    m_textLabel->setWordWrap(false);
    m_iconLabel->setObjectName(QStringLiteral("messageIcon"));
    m_contentGrid->addWidget(m_iconLabel, 0, 0);
    m_contentGrid->addWidget(m_textLabel, 0, 1);
    // The button row sits under the text, from column 1 across two columns, so it does not start
    // under the icon.
    m_contentGrid->addLayout(m_buttonsRow, 1, 1, 1, 2);
    innerDialog->setLayout(m_contentGrid);
}

QString QSkinnedMessageBox::text() const
{
    return m_textLabel->text();
}

int QSkinnedMessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return showBox(QStyle::SP_MessageBoxWarning, parent, title, text, buttons, defaultButton);
}

int QSkinnedMessageBox::question(QWidget *parent, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return showBox(QStyle::SP_MessageBoxQuestion, parent, title, text, buttons, defaultButton);
}

int QSkinnedMessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return showBox(QStyle::SP_MessageBoxCritical, parent, title, text, buttons, defaultButton);
}

int QSkinnedMessageBox::information(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    return showBox(QStyle::SP_MessageBoxInformation, parent, title, text, buttons, defaultButton);
}

int QSkinnedMessageBox::showBox(QStyle::StandardPixmap icon, QWidget *parent, const QString &title,
                                const QString &text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton)
{
    QStyle *style = QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    const QPixmap pixmap = style->standardIcon(icon).pixmap(size, size);
    return build(pixmap, parent, title, text, buttons, defaultButton);
}

int QSkinnedMessageBox::build(const QPixmap &pixmap, QWidget *parent, const QString &title,
                              const QString &text, QMessageBox::StandardButtons buttons,
                              QMessageBox::StandardButton defaultButton)
{
    // The scoped pointer deletes the box when build returns, after its pressed button has been
    // read.
    QScopedPointer<QSkinnedMessageBox> box(new QSkinnedMessageBox(parent, Qt::WindowFlags(), false));
    box->m_textLabel->setText(text);
    // The text has to be set first, because the wrap decision is made from its measured width.
    box->wrapLongText();
    box->applySkin();
    box->setWindowTitle(title);
    box->m_iconLabel->setPixmap(pixmap);

    // No window-manager bypass here: on X11 it would take the box out of
    // keyboard focus handling.
    box->setModal(true);
    box->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    struct ButtonText
    {
        QMessageBox::StandardButton button;
        const char *text;
    };
    // Buttons are added in this fixed order, whatever order the flags come in. Any other flag in
    // buttons gets no button. If buttons holds none of these four, the box can only be closed, and
    // the call returns 0.
    static const ButtonText order[] = {{QMessageBox::Yes, QT_TR_NOOP("Yes")},
                                       {QMessageBox::No, QT_TR_NOOP("No")},
                                       {QMessageBox::Cancel, QT_TR_NOOP("Cancel")},
                                       {QMessageBox::Ok, QT_TR_NOOP("Ok")}};
    // Maps each created button to the QMessageBox value that build returns for it.
    QHash<QPushButton *, int> values;
    for (const ButtonText &entry : order) {
        if (!buttons.testFlag(entry.button))
            continue;
        auto *button = new QPushButton(tr(entry.text), box->innerDialog);
        // A question's Yes is what a lost link greys.
        if (entry.button == QMessageBox::Yes)
            button->setObjectName(QStringLiteral("yesButton"));
        box->m_buttonsRow->addWidget(button);
        connect(button, &QPushButton::clicked, box.data(), &QSkinnedMessageBox::buttonPressed);
        values.insert(button, entry.button);
        // Return answers the button that holds the keyboard: the first one
        // unless the caller names the safe one.
        if (entry.button == defaultButton) {
            button->setDefault(true);
            button->setFocus();
        }
    }
    box->m_buttonsRow->addStretch();

    box->exec();
    // A box closed without a button leaves m_pressedButton null. Null is not a key in the hash, so
    // 0 comes back.
    return values.value(box->m_pressedButton, 0);
}

void QSkinnedMessageBox::wrapLongText()
{
    // The skin's font counts.
    m_textLabel->ensurePolished();
    // For example, on a 1920-wide screen the limit is min(500, 960) = 500, and on an 800-wide
    // screen it is 400.
    const int widest = qMin(WidestText, screenSize().width() / 2);
    if (m_textLabel->sizeHint().width() <= widest)
        return;
    m_textLabel->setWordWrap(true);
    m_textLabel->setFixedWidth(widest);
}

void QSkinnedMessageBox::buttonPressed()
{
    // Only the first button clicked counts, so a second click before the close cannot change the
    // answer.
    if (!m_pressedButton)
        m_pressedButton = qobject_cast<QPushButton *>(sender());
    // Closing hides the box, which ends the exec() call in build.
    close();
}
