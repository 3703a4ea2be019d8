#pragma once

#include <QObject>
#include <QString>

// One user script: a named piece of Python listed in one of the console's
// scripts menus and run in its launching context. A QObject so that a menu
// action can be mapped to it.
class scriptItem : public QObject
{
    Q_OBJECT
public:
    enum LaunchingContext { Dispatcher = 0, Console = 1, OnlineInstances = 2, Instance = 3, Pool = 4 };
    enum Location { JobView = 0, HostView = 1, LogView = 2, ChunkView = 3, MenuBar = 4 };

    explicit scriptItem(QObject *parent = nullptr) : QObject(parent) {}

    void setActionName(const QString &text) { m_actionName = text; }
    void setContent(const QString &text) { m_content = text; }
    void setGroupName(const QString &text) { m_groupName = text; }
    void setLaunchingContext(int value) { m_launchingContext = value; }
    void setLocationContext(int value) { m_locationContext = value; }
    void setLaunchingContextFilter(const QString &text) { m_launchingContextFilter = text; }

    QString actionName() const { return m_actionName; }
    QString content() const { return m_content; }
    QString groupName() const { return m_groupName; }
    int launchingContext() const { return m_launchingContext; }
    int locationContext() const { return m_locationContext; }
    QString launchingContextFilter() const { return m_launchingContextFilter; }

private:
    QString m_actionName;
    QString m_content;
    QString m_groupName;
    int m_launchingContext = Dispatcher;
    int m_locationContext = MenuBar;
    QString m_launchingContextFilter;
};
