#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class QtAbstractPropertyManager;

// One field of a property sheet: a name, help texts, flags and an ordered
// list of sub-properties. Its value lives in its manager, which also creates
// and deletes it. A property may be the sub-property of several parents;
// deleting it takes it out of all of them, but leaves its own sub-properties
// alive.
class QtProperty
{
public:
    virtual ~QtProperty();

    QList<QtProperty *> subProperties() const { return m_subProperties; }
    QtAbstractPropertyManager *propertyManager() const { return m_manager; }

    QString propertyName() const { return m_name; }
    QString toolTip() const { return m_toolTip; }
    QString statusTip() const { return m_statusTip; }
    QString whatsThis() const { return m_whatsThis; }
    bool isEnabled() const { return m_enabled; }
    bool isModified() const { return m_modified; }

    // Whether the property holds a value (a group does not) and its text.
    bool hasValue() const;
    QString valueText() const;

    // Each setter reports a real change through the manager's propertyChanged.
    void setPropertyName(const QString &name);
    void setToolTip(const QString &text);
    void setStatusTip(const QString &text);
    void setWhatsThis(const QString &text);
    void setEnabled(bool enabled);
    void setModified(bool modified);

    void addSubProperty(QtProperty *property);
    // Inserts after `afterProperty`, or first when it is null or not a
    // sub-property of this one. A property already below this one, this one
    // itself or one of its ancestors is refused (no duplicates, no cycles).
    void insertSubProperty(QtProperty *property, QtProperty *afterProperty);
    void removeSubProperty(QtProperty *property);

protected:
    explicit QtProperty(QtAbstractPropertyManager *manager);
    void propertyChanged();

private:
    friend class QtAbstractPropertyManager;
    bool isAncestorOrSelf(const QtProperty *property) const;

    QList<QtProperty *> m_subProperties;
    QList<QtProperty *> m_parents;
    QtAbstractPropertyManager *m_manager;
    QString m_name;
    QString m_toolTip;
    QString m_statusTip;
    QString m_whatsThis;
    bool m_enabled = true;
    bool m_modified = false;
};

// Creates, owns and deletes the properties of one kind and reports every
// change of them to the browsers that show them.
class QtAbstractPropertyManager : public QObject
{
    Q_OBJECT

public:
    explicit QtAbstractPropertyManager(QObject *parent = nullptr);
    ~QtAbstractPropertyManager() override;

    QSet<QtProperty *> properties() const { return m_properties; }
    // Deletes every property of this manager.
    void clear();

Q_SIGNALS:
    // `property` became a sub-property of `parent`, after `after` (null: first).
    void propertyInserted(QtProperty *property, QtProperty *parent, QtProperty *after);
    void propertyChanged(QtProperty *property);
    void propertyRemoved(QtProperty *property, QtProperty *parent);
    // Sent while the property is still whole, before it leaves its parents.
    void propertyDestroyed(QtProperty *property);

protected:
    virtual bool hasValue(const QtProperty *property) const;
    virtual QString valueText(const QtProperty *property) const;
    virtual void initializeProperty(QtProperty *property) = 0;
    virtual void uninitializeProperty(QtProperty *property);
    virtual QtProperty *createProperty();

    // Creates a property, initialises it and keeps it.
    QtProperty *addProperty(const QString &name = QString());

private:
    friend class QtProperty;
    void forgetProperty(QtProperty *property);

    QSet<QtProperty *> m_properties;
};
