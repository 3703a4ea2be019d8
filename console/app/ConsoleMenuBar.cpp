/*
 * Builds the strip as one horizontal row: a menu bar kept inside the widget at the left, a
 * stretch, then the workspace label, the chooser, a 5-pixel gap and the button whose popup is the
 * workspace menu. The accessors hand these widgets to the console, which fills the menus and the
 * chooser.
 */
#include "ConsoleMenuBar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

ConsoleMenuBar::ConsoleMenuBar(QWidget *parent) : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(1, 1, 1, 1);

    m_menuBar = new QMenuBar(this);
    // Kept in this row rather than moved to the platform's global menu bar, so it stays beside the
    // workspace chooser.
    m_menuBar->setNativeMenuBar(false);

    m_label = new QLabel(tr(" Workspace:"), this);
    m_label->setStyleSheet(QStringLiteral("background-color:transparent;"));

    m_chooser = new QComboBox(this);
    m_chooser->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_chooser->setMinimumContentsLength(20);

    m_button = new QPushButton(this);
    QIcon icon;
    icon.addFile(QStringLiteral(":/Wins/Resources/wins/wsmenu.png"), QSize(11, 11),
                 QIcon::Normal, QIcon::On);
    m_button->setIcon(icon);
    m_button->setObjectName(QStringLiteral("workspaceActionButton"));
    // The button is the menu's parent, so the menu goes when the button does; setMenu makes a
    // click open it.
    m_workspaceMenu = new QMenu(tr("Workspaces"), m_button);
    m_button->setMenu(m_workspaceMenu);

    m_layout->addWidget(m_menuBar);
    m_layout->addStretch();
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_chooser);
    m_layout->addSpacing(5);
    m_layout->addWidget(m_button);
}

ConsoleMenuBar::~ConsoleMenuBar() = default;

void ConsoleMenuBar::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    // initFrom copies the widget's rect, palette and state, so PE_Widget covers exactly this
    // strip.
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}
