#pragma once

#include "ExtVariantEditors.h"
#include "QtVariantEditorFactory.h"

#include <QHash>
#include <QList>

class ExtVariantManager;

// The editor factory of the console's forms: the editors of the custom
// types of ExtVariantManager (an empty widget for the simple check type),
// the standard editors for every other type. Editors and properties stay in
// step both ways; setting a value shows it in every editor of the property.
class ExtVariantFactory : public QtVariantEditorFactory
{
    Q_OBJECT

public:
    explicit ExtVariantFactory(QObject *parent = nullptr);
    ~ExtVariantFactory() override;

    // Where pools choosers made from now on take their names; not owned.
    void setPoolsChooserSource(const PoolsChooserSource *source) { m_poolsSource = source; }
    // What the "..." button of command-line builders made from now on runs.
    void setCommandLineChooser(const CommandLineChooser &chooser) { m_commandLineChooser = chooser; }

protected:
    QWidget *createEditor(QtVariantPropertyManager *manager, QtProperty *property,
                          QWidget *parent) override;
    void connectPropertyManager(QtVariantPropertyManager *manager) override;
    void disconnectPropertyManager(QtVariantPropertyManager *manager) override;

private Q_SLOTS:
    void slotPropertyChanged(QtProperty *property, const QVariant &value);
    void slotPropertyAttributeChanged(QtProperty *property, const QString &attribute,
                                      const QVariant &value);
    void slotSetValue(const QVariant &value);
    void slotEditorDestroyed(QObject *object);

private:
    void bindEditor(QtProperty *property, QWidget *editor);
    void slotPropertyDestroyed(QtProperty *property);

    QHash<QtProperty *, QList<QObject *>> m_createdEditors;
    QHash<QObject *, QtProperty *> m_editorToProperty;
    const PoolsChooserSource *m_poolsSource = nullptr;
    CommandLineChooser m_commandLineChooser;
};
