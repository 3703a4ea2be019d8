#pragma once

#include <QDockWidget>
#include <QIcon>
#include <QPointer>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSkinnedDockWidgetBorder;
class FramelessPlacement;
class QSkinnedDockWidgetHeader;

// The dock that hosts every view of the console's main window. It draws its
// own header (view name; refresh, pin, rename, hide and close buttons) and,
// while floating, resize borders that the style sheet dresses. A pinned dock
// can be closed but not moved or floated by the user.
class QSkinnedDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    explicit QSkinnedDockWidget(const QString &title, QWidget *parent = nullptr,
                                Qt::WindowFlags flags = Qt::WindowFlags(), bool resizable = true);
    ~QSkinnedDockWidget() override;

    void setVisible(bool visible) override;

    void setRefreshButtonVisible(bool visible);
    // Hosts the view, building the frame around it the first time; a
    // later call puts another view in the frame.
    void setContentWidget(QWidget *widget);
    QWidget *contentWidget() const { return m_contentWidget; }
    // The parent to build a content widget under: one built there is not
    // moved (and restyled whole) again when it becomes the content.
    QWidget *contentParent() const { return m_container; }

    void setPinned(bool pinned);
    bool isPinned() const { return m_pinned; }
    bool isResizable() const { return m_resizable; }
    bool isSkinned() const { return m_skinned; }
    QString headerTitle() const;

public slots:
    // Hides the dock (the first entry of the context menu).
    void hide();

signals:
    // The user closed the view through the header; the owner removes it.
    void destroyed(QDockWidget *dock);
    void dockRenamed(QString name);
    void refresh();

private slots:
    void levelChanged(bool floating);
    void rename();
    void dockLeft();
    void dockRight();
    void destroy();
    void renameDock(QString name);
    void showContextMenu();
    void pin();
    void refreshAction();

private:
    void buildFrame();
    void dockTo(Qt::DockWidgetArea area);
    void updateHeaderMinimumSize();

    QPointer<QWidget> m_contentWidget;
    QGridLayout *m_contentLayout = nullptr;
    QGridLayout *m_titleBarLayout = nullptr;
    QHBoxLayout *m_headerLayout = nullptr;
    QLabel *m_headerLabel = nullptr;
    QSkinnedDockWidgetHeader *m_header = nullptr;
    QWidget *m_container;
    QWidget *m_titleBar = nullptr;
    QSkinnedDockWidgetBorder *m_borders[10] = {};
    QPushButton *m_closeButton = nullptr;
    QPushButton *m_hideButton = nullptr;
    QPushButton *m_renameButton = nullptr;
    QPushButton *m_pinButton = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QIcon m_closeIcon;
    QIcon m_renameIcon;
    QIcon m_hideIcon;
    QIcon m_pinIcon;
    QIcon m_pinnedIcon;
    QIcon m_refreshIcon;
    FramelessPlacement *m_placement = nullptr;
    bool m_skinned;
    bool m_refreshButtonVisible = false;
    bool m_resizable;
    bool m_pinned = false;
    int m_borderWidth = 5;
};
