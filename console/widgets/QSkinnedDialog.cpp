#include "QSkinnedDialog.h"

#include "FramelessPlacement.h"
#include "HeaderIcon.h"
#include "QHeaderLabel.h"
#include "QSkinnedDialogBorder.h"
#include "QSkinnedDialogHeader.h"
#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"
#include "ScreenFit.h"
#include "WidgetsEnvironment.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

namespace {

const char *const dialogBorderNames[8] = {
    "skinnedDialogTopBorder",     "skinnedDialogBottomBorder",   "skinnedDialogLeftBorder",
    "skinnedDialogRightBorder",   "skinnedDialogTopLeftBorder",  "skinnedDialogTopRightBorder",
    "skinnedDialogBottomLeftBorder", "skinnedDialogBottomRightBorder"};

} // namespace

QSkinnedDialog::QSkinnedDialog(QWidget *parent, Qt::WindowFlags flags, bool resizable)
    : QDialog(parent, flags)
    , m_dialogName(QStringLiteral("defaultSkinnedDialog"))
    , m_skinned(WidgetsEnvironment::skinnedWindows())
    , m_resizable(resizable)
{
    innerDialog = new QDialog(nullptr, Qt::WindowFlags());
    innerDialog->installEventFilter(this);
    m_placement = new FramelessPlacement(this);
    new ScreenChangeFit(this);
}

QSkinnedDialog::~QSkinnedDialog()
{
    // Before applySkin the inner dialog has no parent to delete it.
    if (innerDialog && !innerDialog->parent())
        delete innerDialog;
}

void QSkinnedDialog::setDialogName(const QString &name)
{
    m_dialogName = name;
}

void QSkinnedDialog::setDefaultSizeButtonVisible(bool visible)
{
    m_storeDefaultSizeButtonVisible = visible;
}

void QSkinnedDialog::setRefreshButtonVisible(bool visible)
{
    m_refreshButtonVisible = visible;
    if (m_refreshButton)
        m_refreshButton->setVisible(visible);
}

void QSkinnedDialog::setResizable(bool resizable)
{
    m_resizable = resizable;
}

void QSkinnedDialog::applySkin()
{
    const QSize formSize = formSizeAsBuilt();
    if (!m_skinned) {
        setWindowFlags(Qt::Tool);
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(innerDialog, 0, 0);
        setLayout(grid);
        countForm();
        fitFirstSize(formSize);
        reloadDefaultSize();
        return;
    }

    // The form set its modality on the inner dialog; the frame is the window.
    setModal(innerDialog->isModal());
    setWindowModality(innerDialog->windowModality());
    innerDialog->setModal(false);
    innerDialog->setWindowModality(Qt::NonModal);

    m_closeIcon = headerIcon(QStringLiteral(":/Wins/Resources/wins/close.png"));
    m_storeDefaultSizeIcon = headerIcon(QStringLiteral(":/Wins/Resources/wins/setsize.png"));
    m_refreshIcon = headerIcon(QStringLiteral(":/Wins/Resources/wins/refresh.png"));

    const Qt::WindowModality modality = windowModality();
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(modality);

    m_headerLayout = new QHBoxLayout;
    m_headerLayout->setSpacing(0);
    // The title takes the header's whole height: in a skin with larger
    // letters a margin above and below cut off its underscores. The buttons
    // are centred as with the margin.
    m_headerLayout->setContentsMargins(3, 0, 3, 0);
    m_header = new QSkinnedDialogHeader(this);
    m_header->setObjectName(QStringLiteral("skinnedDialogHeader"));
    m_header->setFixedHeight(20);
    m_headerLabel = new QHeaderLabel(m_header);
    m_headerLabel->setObjectName(QStringLiteral("skinnedDialogHeaderLabel"));
    // A title given to the frame before the skin counts when the form has none.
    m_headerLabel->setText(innerDialog->windowTitle().isEmpty() ? QDialog::windowTitle()
                                                                : innerDialog->windowTitle());
    // The window manager names the frame (task switchers, window lists) by
    // the header's title, not by the program's name.
    if (QDialog::windowTitle() != m_headerLabel->text())
        QDialog::setWindowTitle(m_headerLabel->text());

    auto makeButton = [this](const QIcon &icon) {
        auto *button = new QPushButton(icon, QString(), m_header);
        button->setObjectName(QStringLiteral("skinnedDialogCloseButton"));
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return button;
    };
    m_closeButton = makeButton(m_closeIcon);
    m_storeDefaultSizeButton = makeButton(m_storeDefaultSizeIcon);
    m_refreshButton = makeButton(m_refreshIcon);
    m_storeDefaultSizeButton->setVisible(m_storeDefaultSizeButtonVisible);
    m_refreshButton->setVisible(m_refreshButtonVisible);
    connect(m_closeButton, &QPushButton::clicked, this, &QSkinnedDialog::mayClose);
    connect(m_storeDefaultSizeButton, &QPushButton::clicked, this, &QSkinnedDialog::setDefaults);
    connect(m_refreshButton, &QPushButton::clicked, this, &QSkinnedDialog::setRefresh);

    m_headerLayout->addWidget(m_headerLabel, 1);
    m_headerLayout->addWidget(m_refreshButton, 0);
    m_headerLayout->addWidget(m_storeDefaultSizeButton, 0);
    m_headerLayout->addWidget(m_closeButton, 0);
    m_headerLayout->setSpacing(2);
    m_header->setLayout(m_headerLayout);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    innerDialog->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    for (int position = 0; position < 8; ++position) {
        auto *border = new QSkinnedDialogBorder(this, position, m_resizable, this);
        border->setObjectName(QLatin1String(dialogBorderNames[position]));
        m_borders[position] = border;
    }
    m_borderWidth = 3;
    for (int position = 4; position < 8; ++position)
        m_borders[position]->setFixedSize(m_borderWidth, m_borderWidth);
    for (int position : {0, 1}) {
        m_borders[position]->setFixedHeight(m_borderWidth);
        m_borders[position]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    for (int position : {2, 3}) {
        m_borders[position]->setFixedWidth(m_borderWidth);
        m_borders[position]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

    m_frameLayout = new QGridLayout;
    m_frameLayout->setSpacing(0);
    m_frameLayout->setContentsMargins(0, 0, 0, 0);
    m_frameLayout->addWidget(m_borders[4], 0, 0, 1, 1);
    m_frameLayout->addWidget(m_borders[0], 0, 1, 1, 1);
    m_frameLayout->addWidget(m_borders[5], 0, 2, 1, 1);
    m_frameLayout->addWidget(m_borders[2], 1, 0, 2, 1);
    m_frameLayout->addWidget(m_header, 1, 1, 1, 1);
    m_frameLayout->addWidget(innerDialog, 2, 1, 1, 1);
    m_frameLayout->addWidget(m_borders[3], 1, 2, 2, 1);
    m_frameLayout->addWidget(m_borders[6], 3, 0, 1, 1);
    m_frameLayout->addWidget(m_borders[1], 3, 1, 1, 1);
    m_frameLayout->addWidget(m_borders[7], 3, 2, 1, 1);
    setLayout(m_frameLayout);

    countForm();
    fitFirstSize(formSize);
    reloadDefaultSize();
}

// The form, made as a window of its own and then put in the frame, stays
// hidden until the frame shows its children: the frame's size hint would
// leave it out until then, and the first size and place would be reckoned
// for the header alone.
void QSkinnedDialog::countForm()
{
    if (innerDialog->isHidden() && !innerDialog->testAttribute(Qt::WA_WState_ExplicitShowHide))
        innerDialog->setVisible(true);
}

QSize QSkinnedDialog::formSizeAsBuilt() const
{
    return innerDialog->testAttribute(Qt::WA_Resized) ? innerDialog->size() : QSize();
}

// The frame's layout alone would shrink the window to its content's size
// hint; the window opens instead at the size its form was built with (or the
// frame was given), never below what its content needs, and on the screen.
void QSkinnedDialog::fitFirstSize(const QSize &formSize)
{
    QSize first = testAttribute(Qt::WA_Resized) ? size() : sizeHint();
    if (formSize.isValid())
        first = first.expandedTo(withFrame(formSize));
    first = first.expandedTo(minimumSizeHint());
    resize(first.boundedTo(screenSize()));
}

QSize QSkinnedDialog::withFrame(const QSize &formSize) const
{
    if (!m_skinned || !m_header)
        return formSize;
    return formSize + QSize(2 * m_borderWidth, 2 * m_borderWidth + m_header->maximumHeight());
}

QSize QSkinnedDialog::screenSize() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (parentWidget() && parentWidget()->window()->screen())
        screen = parentWidget()->window()->screen();
    return screen ? screen->availableGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// A form filled after applySkin (lists, panels made later) asks for more than
// the first size: the first show gives it that, unless the user stored a
// geometry for the dialog.
void QSkinnedDialog::setVisible(bool visible)
{
    if (visible && !m_shownOnce) {
        m_shownOnce = true;
        if (!m_geometryRestored && innerDialog) {
            // The skin's fonts and margins count once the dialog is polished,
            // and a form changed since applySkin once its layout has run.
            ensurePolished();
            QCoreApplication::sendPostedEvents(innerDialog, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
            // The frame's layout may still hold the form's hint of before.
            const QSize wanted = size()
                                     .expandedTo(sizeHint())
                                     .expandedTo(withFrame(innerDialog->sizeHint()))
                                     .boundedTo(screenSize());
            if (wanted != size())
                resize(wanted);
        }
    }
    // Only a window that comes up is placed: showing a shown one again
    // changes nothing on the screen.
    const bool comingUp = visible && !isVisible();
    // A place of its own (stored, or where it was closed) may have been on
    // a larger screen; one chosen over the parent is kept on the screen by
    // the dialog itself.
    if (comingUp && testAttribute(Qt::WA_Moved))
        ScreenFit::fit(this);
    // A modal window, or one that held the keyboard, hands it back as it
    // goes: the window manager alone may leave it nowhere when windows go
    // one after the other, or when one goes before it was given the
    // keyboard at all.
    const bool handsKeyboardBack = !visible && isVisible() && (isModal() || isActiveWindow());
    QDialog::setVisible(visible);
    if (comingUp)
        m_placement->placed();
    if (handsKeyboardBack)
        giveKeyboardBack();
}

// The keyboard goes to the modal window still up, else to the window this
// one stood over.
void QSkinnedDialog::giveKeyboardBack()
{
    QWidget *under = QApplication::activeModalWidget();
    if (!under || under == this)
        under = parentWidget() ? parentWidget()->window() : nullptr;
    if (under && under != this && under->isVisible())
        under->activateWindow();
}

void QSkinnedDialog::setWindowTitle(const QString &title)
{
    if (m_headerLabel) {
        innerDialog->setWindowTitle(title);
        m_headerLabel->setText(title);
        m_headerLabel->repaint();
    }
    // The window manager names the frame (task switcher, window lists):
    // it carries the header's title, not one set before the skin.
    QDialog::setWindowTitle(title);
}

QString QSkinnedDialog::headerTitle() const
{
    return m_headerLabel ? m_headerLabel->text() : windowTitle();
}

bool QSkinnedDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != innerDialog)
        return QDialog::eventFilter(watched, event);
    // A form that names itself later still gets its title drawn, and the
    // frame named by it.
    if (event->type() == QEvent::WindowTitleChange && m_headerLabel) {
        m_headerLabel->setText(innerDialog->windowTitle());
        if (QDialog::windowTitle() != innerDialog->windowTitle())
            QDialog::setWindowTitle(innerDialog->windowTitle());
    }
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closeOrReject();
        return true;
    }
    return false;
}

QString QSkinnedDialog::geometryKey(const QString &dialogName)
{
    return QStringLiteral("dialogsSizes/") + dialogName + QStringLiteral("/rect");
}

void QSkinnedDialog::reloadDefaultSize()
{
    const QRect rect = QSettings().value(geometryKey(m_dialogName)).toRect();
    if (rect.left() <= rect.right() && rect.top() <= rect.bottom()) {
        setGeometry(rect);
        m_geometryRestored = true;
    }
}

void QSkinnedDialog::resizeEvent(QResizeEvent *)
{
    // A shown dialog that grows with its content (a form filled from the
    // dispatcher's answer) stays on its screen.
    if (isVisible())
        ScreenFit::fit(this);
}

// A title set on the frame itself (QWidget::setWindowTitle) goes to the
// header too: the header is where a skinned dialog shows it.
void QSkinnedDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange && m_headerLabel && !QDialog::windowTitle().isEmpty())
        m_headerLabel->setText(QDialog::windowTitle());
    QDialog::changeEvent(event);
}

void QSkinnedDialog::mayClose()
{
    closeOrReject();
}

void QSkinnedDialog::setDefaults()
{
    setDefaultSize();
}

void QSkinnedDialog::setRefresh()
{
    emit refresh();
}

void QSkinnedDialog::setDefaultSize()
{
    const int answer = QSkinnedMessageBox::question(
        this, RovaneTexts::title(),
        tr("Are you sure you want to set the default size and position for this dialog ?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if (answer == QMessageBox::Yes)
        QSettings().setValue(geometryKey(m_dialogName), geometry());
}

void QSkinnedDialog::closeOrReject()
{
    if (windowModality() != Qt::NonModal)
        reject();
    else
        close();
}
