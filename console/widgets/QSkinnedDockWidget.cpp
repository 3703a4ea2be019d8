/*
 * A dock that hosts one console view inside a container. The first setContentWidget builds either
 * a skinned frame or a plain grid around the view; later calls swap the view in place. The skinned
 * frame has a title bar of top borders around a header of label and buttons, and a content grid
 * ringed by side and bottom borders. Borders stay hidden while docked and are shown by
 * levelChanged when the dock floats. The header buttons reach rename, pin, the context menu,
 * refresh and destroy, and pinning narrows the dock's features to closing.
 */
#include "QSkinnedDockWidget.h"

#include "FramelessPlacement.h"
#include "FrameResize.h"
#include "HeaderIcon.h"
#include "QSkinnedDockWidgetBorder.h"
#include "QSkinnedDockWidgetHeader.h"
#include "QSkinnedInputDialog.h"
#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"
#include "ScreenFit.h"
#include "WidgetsEnvironment.h"

#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace {

// Room the header's buttons and margins take beside the title.
constexpr int headerButtonsRoom = 73;

// The view name in the header: in a narrow dock it ends in an ellipsis
// instead of making the dock wider, and shows whole as the tooltip.
class HeaderLabel : public QLabel
{
public:
    // Only the horizontal policy is set, to Preferred, so the header layout may squeeze the label
    // below its size hint down to minimumSizeHint; the vertical policy is kept as it was.
    HeaderLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    }

    // Takes QLabel's hint, removes the text's width and adds one ellipsis back, so the label can
    // shrink to its margins plus an ellipsis. Example: a title 120 px wide with an 8 px ellipsis
    // lowers the hint's width by 112.
    QSize minimumSizeHint() const override
    {
        QSize size = QLabel::minimumSizeHint();
        const QFontMetrics metrics = fontMetrics();
        size.rwidth() -= metrics.horizontalAdvance(text()) - metrics.horizontalAdvance(QChar(0x2026));
        return size;
    }

protected:
    // Replaces QLabel's painting so that text too wide for the contents rectangle is cut on the
    // right with an ellipsis; the frame is drawn first, and the alignment is mirrored for
    // right-to-left layouts.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        const QRect room = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, room.width());
        style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), shown, foregroundRole());
    }

    // After each resize the full name becomes the tooltip only while the label is narrower than
    // its size hint, which is when paintEvent elides it; otherwise the tooltip is cleared.
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        setToolTip(width() < sizeHint().width() ? text() : QString());
    }
};

// Edges 0-7 surround the content; 8 and 9 flank the header.
const char *const dockBorderNames[10] = {
    "skinnedDockTopBorder",      "skinnedDockBottomBorder",    "skinnedDockLeftBorder",
    "skinnedDockRightBorder",    "skinnedDockTopLeftBorder",   "skinnedDockTopRightBorder",
    "skinnedDockBottomLeftBorder", "skinnedDockBottomRightBorder", "skinnedDockLeftBorder",
    "skinnedDockRightBorder"};
// Positions matching dockBorderNames entry by entry; buildFrame sizes the borders by these
// indices: corners 4-7, horizontal edges 0 and 1, vertical edges 2, 3, 8 and 9.
const int borderPositions[10] = {FrameTop,        FrameBottom,     FrameLeft,       FrameRight,
                                 FrameTopLeft,    FrameTopRight,   FrameBottomLeft, FrameBottomRight,
                                 FrameLeft,       FrameRight};

} // namespace

// The placeholder content is created without a parent, so the destructor can tell it apart from a
// placed view; the container is a child of the dock and becomes its widget in setContentWidget.
QSkinnedDockWidget::QSkinnedDockWidget(const QString &title, QWidget *parent,
                                       Qt::WindowFlags flags, bool resizable)
    : QDockWidget(title, parent, flags)
    , m_contentWidget(new QWidget)
    , m_container(new QWidget(this))
    , m_skinned(WidgetsEnvironment::skinnedWindows())
    , m_resizable(resizable)
{
    // Each switch between floating and docked passes through levelChanged, which shows or hides
    // the skinned borders and the pin button.
    connect(this, &QDockWidget::topLevelChanged, this, &QSkinnedDockWidget::levelChanged);
    m_placement = new FramelessPlacement(this);
    // Floating, the view is a window of its own.
    new ScreenChangeFit(this);
}

void QSkinnedDockWidget::setVisible(bool visible)
{
    QDockWidget::setVisible(visible);
    // Only a place the console gave: the window manager chose any other.
    if (visible && isFloating() && testAttribute(Qt::WA_Moved))
        m_placement->placed();
}

// m_contentWidget is a QPointer, so a view already deleted elsewhere reads as null here and is not
// deleted twice; a placed view is a child of the container and goes with it.
QSkinnedDockWidget::~QSkinnedDockWidget()
{
    // The placeholder content has no parent until a real view replaces it.
    if (m_contentWidget && !m_contentWidget->parent())
        delete m_contentWidget;
}

// The flag is kept for buildFrame, which reads it when it creates the button; once the button
// exists it is updated directly.
void QSkinnedDockWidget::setRefreshButtonVisible(bool visible)
{
    m_refreshButtonVisible = visible;
    if (m_refreshButton)
        m_refreshButton->setVisible(visible);
}

// Two paths. Once the container has a layout (skinned frame or plain grid), the new view takes the
// old one's cell. Otherwise this is the first call, and the layout is built around the view before
// the container becomes the dock's widget.
void QSkinnedDockWidget::setContentWidget(QWidget *widget)
{
    if (QLayout *frame = m_container->layout()) {
        // The frame stands: the content alone changes place.
        if (widget == m_contentWidget)
            return;
        // replaceWidget returns the layout item that held the old view. Deleting it frees only the
        // item, so the old view is deleted on the next line, and the new view ends up under the
        // container.
        delete frame->replaceWidget(m_contentWidget, widget);
        delete m_contentWidget;
        m_contentWidget = widget;
        return;
    }
    // Passing the placeholder itself keeps it as content; any other widget causes the placeholder
    // to be deleted first.
    if (widget != m_contentWidget) {
        if (m_contentWidget) {
            m_contentWidget->setParent(nullptr);
            delete m_contentWidget;
        }
        m_contentWidget = widget;
    }
    // The skinned frame starts with every border hidden; they appear only when levelChanged
    // reports floating.
    if (m_skinned) {
        buildFrame();
        for (QSkinnedDockWidgetBorder *border : m_borders)
            border->hide();
    } else {
        // Unskinned, the view fills the container with no margins and no borders.
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(m_contentWidget, 0, 0);
        m_container->setLayout(grid);
    }
    // Reached once per dock: the container stays the dock's widget, and later calls change only
    // the content inside its layout.
    setWidget(m_container);
}

// Builds the skinned frame: ten borders, a title bar of top borders around the header, and a
// content grid of side and bottom borders around the view. It runs only from the first
// setContentWidget of a skinned dock, and afterwards a non-null m_header marks the frame as built
// for levelChanged and renameDock.
void QSkinnedDockWidget::buildFrame()
{
    m_closeIcon = headerIcon(QStringLiteral(":/Wins/Resources/wins/close.png"));
    m_renameIcon = headerIcon(QStringLiteral(":/Wins/Resources/wins/rename.png"));
    m_hideIcon = headerIcon(QStringLiteral(":/Wins/Resources/wins/hide.png"));
    m_pinIcon = headerIcon(QStringLiteral(":/Wins/Resources/wins/pin.png"));
    m_pinnedIcon = headerIcon(QStringLiteral(":/Wins/Resources/wins/pin_pinned.png"));
    m_refreshIcon = headerIcon(QStringLiteral(":/Wins/Resources/wins/refresh.png"));

    // Every border starts as a child of the dock; adding it to a layout below moves it under the
    // title bar or the container.
    for (int i = 0; i < 10; ++i) {
        auto *border = new QSkinnedDockWidgetBorder(this, borderPositions[i], m_resizable, this);
        border->setObjectName(QLatin1String(dockBorderNames[i]));
        m_borders[i] = border;
    }
    // Borders are 3 px thick here instead of the default 5. Corners are 3x3, the top and bottom
    // edges are 3 px tall and stretch sideways, and the four side edges are 3 px wide and stretch
    // downward.
    m_borderWidth = 3;
    for (int i = 4; i < 8; ++i)
        m_borders[i]->setFixedSize(m_borderWidth, m_borderWidth);
    for (int i : {0, 1}) {
        m_borders[i]->setFixedHeight(m_borderWidth);
        m_borders[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    for (int i : {2, 3, 8, 9}) {
        m_borders[i]->setFixedWidth(m_borderWidth);
        m_borders[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }

    // Floating, the dock gets no system frame; the header and the borders built here take its
    // place.
    setWindowFlags(Qt::FramelessWindowHint);

    m_headerLayout = new QHBoxLayout;
    m_headerLayout->setSpacing(0);
    // The title takes the header's whole height: in a skin with larger
    // letters a margin above and below cut off its underscores. The buttons
    // are centred as with the margin.
    m_headerLayout->setContentsMargins(3, 0, 3, 0);
    // The title bar is a grid. Row 0 holds the top-left corner, the top edge and the top-right
    // corner; row 1 holds the left edge, the header and the right edge.
    m_titleBar = new QWidget(this);
    m_titleBarLayout = new QGridLayout;
    m_titleBarLayout->setContentsMargins(0, 0, 0, 0);
    m_header = new QSkinnedDockWidgetHeader(this, m_titleBar);
    m_header->setObjectName(QStringLiteral("skinnedDockWidgetHeader"));
    // 20 px matches the height updateHeaderMinimumSize passes, so the header never changes height.
    m_header->setFixedHeight(20);
    m_headerLabel = new HeaderLabel(windowTitle(), m_header);
    m_headerLabel->setObjectName(QStringLiteral("skinnedDockWidgetHeaderLabel"));

    // Each header button takes no keyboard focus, so clicking it leaves focus in the view, and
    // keeps a fixed size of at least 16x16.
    auto makeButton = [this](const QIcon &icon, const char *name) {
        auto *button = new QPushButton(icon, QString(), m_header);
        button->setObjectName(QLatin1String(name));
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        button->setMinimumSize(16, 16);
        return button;
    };
    m_closeButton = makeButton(m_closeIcon, "skinnedDockCloseButton");
    m_hideButton = makeButton(m_hideIcon, "skinnedDockHideButton");
    m_renameButton = makeButton(m_renameIcon, "skinnedDockRenameButton");
    // The pin icon reflects any setPinned call made before the frame was built; after that,
    // setPinned changes it directly.
    m_pinButton = makeButton(m_pinned ? m_pinnedIcon : m_pinIcon, "skinnedDockCloseButton");
    m_refreshButton = makeButton(m_refreshIcon, "skinnedDockCloseButton");
    m_refreshButton->setVisible(m_refreshButtonVisible);
    // The hide button opens the context menu (hide, dock left or right, and the views) instead of
    // hiding directly; close only emits destroyed for the owner to act on.
    connect(m_closeButton, &QPushButton::clicked, this, &QSkinnedDockWidget::destroy);
    connect(m_hideButton, &QPushButton::clicked, this, &QSkinnedDockWidget::showContextMenu);
    connect(m_renameButton, &QPushButton::clicked, this, &QSkinnedDockWidget::rename);
    connect(m_pinButton, &QPushButton::clicked, this, &QSkinnedDockWidget::pin);
    connect(m_refreshButton, &QPushButton::clicked, this, &QSkinnedDockWidget::refreshAction);

    // The label comes first, then the fixed-size buttons at stretch 0 in the order refresh, pin,
    // rename, hide, close, so any extra width goes to the label.
    m_headerLayout->addWidget(m_headerLabel);
    for (QPushButton *button :
         {m_refreshButton, m_pinButton, m_renameButton, m_hideButton, m_closeButton})
        m_headerLayout->addWidget(button, 0);
    m_header->setLayout(m_headerLayout);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateHeaderMinimumSize();

    m_titleBarLayout->addWidget(m_borders[4], 0, 0, 1, 1);
    m_titleBarLayout->addWidget(m_borders[0], 0, 1, 1, 2);
    m_titleBarLayout->addWidget(m_borders[5], 0, 3, 1, 1);
    m_titleBarLayout->addWidget(m_borders[8], 1, 0, 1, 1);
    m_titleBarLayout->addWidget(m_header, 1, 1, 1, 1);
    m_titleBarLayout->addWidget(m_borders[9], 1, 3, 1, 1);
    m_titleBarLayout->setSpacing(0);
    m_titleBar->setLayout(m_titleBarLayout);
    // QDockWidget's own title bar gives way to m_titleBar, which carries the header and the top
    // borders.
    setTitleBarWidget(m_titleBar);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    // The content grid: row 0 is the left edge, the view and the right edge; row 1 is the
    // bottom-left corner, the bottom edge and the bottom-right corner.
    m_contentLayout = new QGridLayout;
    m_contentLayout->setSpacing(0);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->addWidget(m_borders[2], 0, 0);
    m_contentLayout->addWidget(m_contentWidget, 0, 1);
    m_contentLayout->addWidget(m_borders[3], 0, 2);
    m_contentLayout->addWidget(m_borders[6], 1, 0);
    m_contentLayout->addWidget(m_borders[1], 1, 1);
    m_contentLayout->addWidget(m_borders[7], 1, 2);
    m_container->setLayout(m_contentLayout);
}

// The minimum width is the label's ellipsis-sized hint plus headerButtonsRoom; it is recomputed
// after every rename because the hint is taken from the label's current text.
void QSkinnedDockWidget::updateHeaderMinimumSize()
{
    // The buttons stay whole; the title gives way down to its ellipsis.
    m_header->setMinimumSize(m_headerLabel->minimumSizeHint().width() + headerButtonsRoom, 20);
}

// The label exists only after a skinned frame has been built; before that, and always when
// unskinned, the window title is the name.
QString QSkinnedDockWidget::headerTitle() const
{
    return m_headerLabel ? m_headerLabel->text() : windowTitle();
}

// Pinned leaves only DockWidgetClosable, so the user can close the dock but not move or float it;
// unpinned restores movable and floatable too. The pin button, once built, swaps its icon to
// match.
void QSkinnedDockWidget::setPinned(bool pinned)
{
    m_pinned = pinned;
    setFeatures(pinned ? QDockWidget::DockWidgetClosable
                       : QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                             | QDockWidget::DockWidgetFloatable);
    if (m_pinButton)
        m_pinButton->setIcon(pinned ? m_pinnedIcon : m_pinIcon);
}

// Wraps QDockWidget::hide as the slot that the context menu's Hide entry connects to.
void QSkinnedDockWidget::hide()
{
    QDockWidget::hide();
}

// Nothing happens when unskinned or before buildFrame, while m_header is null. Floating shows all
// ten borders with resize cursors where allowed; docking hides them and restores arrows. The pin
// button shows only while docked.
void QSkinnedDockWidget::levelChanged(bool floating)
{
    if (!m_skinned || !m_header)
        return;
    for (QSkinnedDockWidgetBorder *border : m_borders) {
        border->setVisible(floating);
        border->refreshCursor(floating);
    }
    m_pinButton->setVisible(!floating);
}

void QSkinnedDockWidget::rename()
{
    // Cancel leaves ok false and changes nothing. An empty name is refused with a warning, but any
    // non-empty text is taken, even one made only of spaces.
    bool ok = false;
    const QString name = QSkinnedInputDialog::getText(this, RovaneTexts::title(), tr("View name:"),
                                                      QLineEdit::Normal, windowTitle(), &ok);
    if (!ok)
        return;
    if (name.isEmpty()) {
        QSkinnedMessageBox::warning(this, RovaneTexts::title(), tr("View title cannot be empty!"),
                                    QMessageBox::Ok);
        return;
    }
    renameDock(name);
}

// The window title, the header label when built, and the header's minimum width all follow the new
// name; dockRenamed tells listeners.
void QSkinnedDockWidget::renameDock(QString name)
{
    setWindowTitle(name);
    if (m_headerLabel)
        m_headerLabel->setText(name);
    emit dockRenamed(name);
    if (m_header)
        updateHeaderMinimumSize();
}

// The dock is first unfloated, then removed from its main window and added back in the requested
// area. With a parent that is not a QMainWindow, only the unfloating happens. show() brings back a
// dock that was hidden before.
void QSkinnedDockWidget::dockTo(Qt::DockWidgetArea area)
{
    setFloating(false);
    if (auto *mainWindow = qobject_cast<QMainWindow *>(parentWidget())) {
        mainWindow->removeDockWidget(this);
        mainWindow->addDockWidget(area, this);
    }
    show();
}

void QSkinnedDockWidget::dockLeft()
{
    dockTo(Qt::LeftDockWidgetArea);
}

void QSkinnedDockWidget::dockRight()
{
    dockTo(Qt::RightDockWidgetArea);
}

// Emits destroyed with the dock itself; the dock stays alive until the owner removes it.
void QSkinnedDockWidget::destroy()
{
    emit destroyed(this);
}

// Builds on the views menu, or on an empty menu when none comes back. Hide, a separator, Dock left
// and Dock right are inserted before the first view entry, and a second separator parts them from
// the views only when there were entries. Example: with no views, the menu reads Hide view,
// separator, Dock to the left, Dock to the right.
void QSkinnedDockWidget::showContextMenu()
{
    QScopedPointer<QMenu> menu(WidgetsEnvironment::createViewsMenu());
    if (!menu)
        menu.reset(new QMenu);
    const QList<QAction *> viewEntries = menu->actions();
    QAction *before = viewEntries.value(0, nullptr);

    // The actions are children of the menu, so they go with it when the scoped pointer deletes it
    // after exec returns.
    QAction *hideAction = new QAction(tr("Hide view"), menu.data());
    connect(hideAction, &QAction::triggered, this, &QSkinnedDockWidget::hide);
    QAction *leftAction = new QAction(tr("Dock to the left"), menu.data());
    connect(leftAction, &QAction::triggered, this, &QSkinnedDockWidget::dockLeft);
    QAction *rightAction = new QAction(tr("Dock to the right"), menu.data());
    connect(rightAction, &QAction::triggered, this, &QSkinnedDockWidget::dockRight);

    menu->insertAction(before, hideAction);
    menu->insertSeparator(before);
    menu->insertAction(before, leftAction);
    menu->insertAction(before, rightAction);
    if (before)
        menu->insertSeparator(before);
    // exec blocks at the pointer's current position until the user picks an entry or dismisses the
    // menu.
    menu->exec(QCursor::pos());
}

// Toggles through setPinned, which updates the features and the icon together.
void QSkinnedDockWidget::pin()
{
    setPinned(!m_pinned);
}

// Forwards the header's refresh click as the dock's refresh signal.
void QSkinnedDockWidget::refreshAction()
{
    emit refresh();
}
