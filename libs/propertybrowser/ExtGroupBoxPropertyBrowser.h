#pragma once

#include "QtAbstractPropertyBrowser.h"

#include <QHash>
#include <QLabel>
#include <QList>

class QCheckBox;
class QFrame;
class QGridLayout;
class QGroupBox;

// A label that ends its text with an ellipsis when it does not fit.
class ElideQLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElideQLabel(QWidget *parent = nullptr) : QLabel(parent) {}

    // The height of one line of text in the label's font: an empty label's
    // size hint is short of the descenders of the name it gets later.
    int lineHeight() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};

// A sheet of labelled rows: a property with sub-properties becomes a group
// box of their rows, every other one a row of activator check box, label and
// editor (or value text). Unticking a row's activator disables its label and
// editor. The mouse wheel over an editor scrolls the surrounding panel
// instead of changing the value. Its manager must be an ExtVariantManager
// for activators to show.
class ExtGroupBoxPropertyBrowser : public QtAbstractPropertyBrowser
{
    Q_OBJECT

public:
    explicit ExtGroupBoxPropertyBrowser(QWidget *parent = nullptr);
    ~ExtGroupBoxPropertyBrowser() override;

    // Width of the labels one level below the top-level rows (100 at first).
    void setLabelWidth(int width);
    int labelWidth() const { return m_labelWidth; }

protected:
    void itemInserted(QtBrowserItem *item, QtBrowserItem *afterItem) override;
    void itemRemoved(QtBrowserItem *item) override;
    void itemChanged(QtBrowserItem *item) override;

private Q_SLOTS:
    void slotUpdate();
    void slotEditorDestroyed();
    void slotActivatorStateChanged(int state);

private:
    struct Row
    {
        QWidget *editor = nullptr;
        ElideQLabel *label = nullptr;
        QLabel *valueLabel = nullptr;
        QGroupBox *groupBox = nullptr;
        QGridLayout *groupLayout = nullptr;
        QFrame *line = nullptr;
        Row *parent = nullptr;
        QCheckBox *activator = nullptr;
        QList<Row *> children;
    };

    // The widget and grid a row lives in, and its grid row there.
    void rowPlace(Row *row, QWidget **widget, QGridLayout **layout, int *gridRow) const;
    int gridRowOf(Row *row) const;
    void makeGroup(Row *row);
    void updateRow(Row *row);
    static void openGridRow(QGridLayout *layout, int row);
    static void closeGridRow(QGridLayout *layout, int row);

    QHash<QtBrowserItem *, Row *> m_itemToRow;
    QHash<Row *, QtBrowserItem *> m_rowToItem;
    // Keyed by object: editors are forgotten while being destroyed.
    QHash<QObject *, Row *> m_editorToRow;
    QHash<QCheckBox *, QtProperty *> m_checkBoxToProperty;
    QGridLayout *m_mainLayout;
    QList<Row *> m_children;
    QList<Row *> m_recreateQueue;
    int m_labelWidth = 100;
};
