#pragma once

#include <QHash>
#include <QItemDelegate>
#include <QTreeWidget>

class ExtQtTreePropertyBrowser;
class QtProperty;

// The tree of the tree browser: starts editing the value on a press in the
// value column or on Space and Return, and draws grid lines under rows.
class ExtQtPropertyEditorView : public QTreeWidget
{
    Q_OBJECT

public:
    ExtQtPropertyEditorView(ExtQtTreePropertyBrowser *browser, QWidget *parent);

    QTreeWidgetItem *indexToItem(const QModelIndex &index) const { return itemFromIndex(index); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;

private:
    ExtQtTreePropertyBrowser *m_browser;
};

// Creates the value editors through the browser's factories and paints the
// rows: modified names in bold, no focus frame, a grid line between columns.
class ExtQtPropertyEditorDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit ExtQtPropertyEditorDelegate(ExtQtTreePropertyBrowser *browser);

    bool eventFilter(QObject *object, QEvent *event) override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *, const QModelIndex &) const override {}
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override {}
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Closes the property's open editor, if any; the view deletes it later.
    void closePropertyEditor(QtProperty *property);
    QTreeWidgetItem *editedItem() const { return m_editedItem; }

private Q_SLOTS:
    void slotEditorDestroyed(QObject *object);

private:
    // Keyed by object: editors are forgotten while being destroyed.
    mutable QHash<QObject *, QtProperty *> m_editorToProperty;
    mutable QHash<QtProperty *, QWidget *> m_propertyToEditor;
    ExtQtTreePropertyBrowser *m_browser;
    mutable QTreeWidgetItem *m_editedItem = nullptr;
    mutable QObject *m_editedWidget = nullptr;
};
