#pragma once

#include "QtAbstractPropertyBrowser.h"
#include "QtVariantProperty.h"

#include <QHash>
#include <QList>

// Editors of the standard variant types: a spin box for int and double, a
// line edit for strings, a check box for bool, a date-time edit and a combo
// box for enumerations; groups get none. Editors follow the manager's values
// and attributes, and the user's edits become the property's value.
class QtVariantEditorFactory : public QtAbstractEditorFactory<QtVariantPropertyManager>
{
    Q_OBJECT

public:
    explicit QtVariantEditorFactory(QObject *parent = nullptr);
    // Deletes the editors it made that still live.
    ~QtVariantEditorFactory() override;

protected:
    void connectPropertyManager(QtVariantPropertyManager *manager) override;
    QWidget *createEditor(QtVariantPropertyManager *manager, QtProperty *property,
                          QWidget *parent) override;
    void disconnectPropertyManager(QtVariantPropertyManager *manager) override;

private:
    void slotValueChanged(QtProperty *property, const QVariant &value);
    void slotAttributeChanged(QtProperty *property, const QString &attribute, const QVariant &value);
    void slotEditorDestroyed(QObject *editor);
    void slotPropertyDestroyed(QtProperty *property);
    // Show the manager's attributes and value in the editor, silently and
    // only where they differ: a spin box rewrites its text on every set,
    // which would break the number being typed ("23." becoming "23.000").
    void fillAttributes(QWidget *editor, QtVariantPropertyManager *manager, QtProperty *property);
    void fillValue(QWidget *editor, QtVariantPropertyManager *manager, QtProperty *property);
    void editorValue(QObject *editor, const QVariant &value);
    QWidget *makeEditor(int type, QWidget *parent);

    // Editors as objects: they are forgotten while being destroyed.
    QHash<QtProperty *, QList<QObject *>> m_createdEditors;
    QHash<QObject *, QtProperty *> m_editorToProperty;
};
