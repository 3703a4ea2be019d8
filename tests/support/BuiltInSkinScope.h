#pragma once

// For tests that link the console's widgets: the console's style and one of
// its built-in skins for the length of a test, as the console shows them;
// the style before it and no sheet afterwards.

#include <QRovaneStyle.h>
#include <SkinStore.h>
#include <skin.h>

#include <QApplication>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

class BuiltInSkinScope
{
public:
    static QStringList names() { return {"Flat dark", "Silver", "Dark", "White", "Rovane 6"}; }

    explicit BuiltInSkinScope(const QString &name) : m_previousStyle(QApplication::style()->objectName())
    {
        QApplication::setStyle(new QRovaneStyle);
        QObject owner;
        const QTemporaryDir noUserSkins;
        SkinStore::applyStyleSheet(SkinStore::chooseCurrent(SkinStore::loadSkins(noUserSkins.path(), &owner), name));
    }
    ~BuiltInSkinScope()
    {
        qApp->setStyleSheet(QString());
        QApplication::setStyle(m_previousStyle);
    }
    BuiltInSkinScope(const BuiltInSkinScope &) = delete;
    BuiltInSkinScope &operator=(const BuiltInSkinScope &) = delete;

private:
    QString m_previousStyle;
};
