#pragma once

#include <QWidget>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

// The strip at the top of the main window: the menu bar, then the workspace
// chooser and the button that opens the workspace menu.
class ConsoleMenuBar : public QWidget
{
    Q_OBJECT
public:
    explicit ConsoleMenuBar(QWidget *parent = nullptr);
    ~ConsoleMenuBar() override;

    QMenuBar *menuBar() const { return m_menuBar; }
    QComboBox *workspaceChooser() const { return m_chooser; }
    QPushButton *workspaceButton() const { return m_button; }
    QMenu *workspaceMenu() const { return m_workspaceMenu; }

protected:
    // Lets the application style sheet paint the strip's background.
    void paintEvent(QPaintEvent *event) override;

private:
    QHBoxLayout *m_layout;
    QMenuBar *m_menuBar;
    QLabel *m_label;
    QComboBox *m_chooser;
    QPushButton *m_button;
    QMenu *m_workspaceMenu;
};
