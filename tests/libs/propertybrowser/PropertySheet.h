#pragma once

#include <ExtGroupBoxPropertyBrowser.h>
#include <ExtQtTreePropertyBrowser.h>
#include <ExtVariantFactory.h>
#include <ExtVariantManager.h>

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

// The factory of the forms, remembering the editors it made per property.
class RecordingFactory : public ExtVariantFactory
{
public:
    QWidget *lastEditor(QtProperty *property) const
    {
        const QList<QPointer<QWidget>> made = m_made.value(property);
        return made.isEmpty() ? nullptr : made.last().data();
    }
    int madeCount(QtProperty *property) const { return m_made.value(property).size(); }

protected:
    QWidget *createEditor(QtVariantPropertyManager *manager, QtProperty *property,
                          QWidget *parent) override
    {
        QWidget *editor = ExtVariantFactory::createEditor(manager, property, parent);
        if (editor)
            m_made[property].append(editor);
        return editor;
    }

private:
    QHash<QtProperty *, QList<QPointer<QWidget>>> m_made;
};

enum class BrowserKind { GroupBox, Tree };
Q_DECLARE_METATYPE(BrowserKind)

// A manager, its factory and one browser of either kind in a shown window,
// as a form builds them. Members go in reverse order: browser, factory,
// manager.
struct PropertySheet
{
    explicit PropertySheet(BrowserKind kind);
    ~PropertySheet();

    QtVariantProperty *add(int type, const QString &name, QtProperty *parent = nullptr);
    // The property's editor: the row's own in the group-box browser, the
    // one opened on its value cell in the tree browser.
    QWidget *openEditor(QtProperty *property);
    ExtGroupBoxPropertyBrowser *groupBox() const;
    ExtQtTreePropertyBrowser *tree() const;

    BrowserKind kind;
    std::unique_ptr<ExtVariantManager> manager;
    std::unique_ptr<RecordingFactory> factory;
    std::unique_ptr<QWidget> window;
    QtAbstractPropertyBrowser *browser = nullptr;
};

// Every browser item of the browser, depth first, as property names.
QStringList itemNames(QtAbstractPropertyBrowser *browser);

Q_DECLARE_METATYPE(QtBrowserItem *)
Q_DECLARE_METATYPE(QtProperty *)
