#pragma once

#include "QtAbstractPropertyBrowser.h"

#include <QColor>
#include <QIcon>
#include <QMap>

class QModelIndex;
class QTreeWidget;
class QTreeWidgetItem;
class ExtQtPropertyEditorView;
class ExtQtPropertyEditorDelegate;

// Properties as a two-column tree, name and value, the value edited in
// place. A property with an activator shows a check box before its name;
// ticking it sets the activator in its ExtVariantManager. The header is
// hidden from the start.
class ExtQtTreePropertyBrowser : public QtAbstractPropertyBrowser
{
    Q_OBJECT
    Q_PROPERTY(int indentation READ indentation WRITE setIndentation)
    Q_PROPERTY(bool rootIsDecorated READ rootIsDecorated WRITE setRootIsDecorated)
    Q_PROPERTY(bool alternatingRowColors READ alternatingRowColors WRITE setAlternatingRowColors)
    Q_PROPERTY(bool headerVisible READ isHeaderVisible WRITE setHeaderVisible)
    Q_PROPERTY(ResizeMode resizeMode READ resizeMode WRITE setResizeMode)
    Q_PROPERTY(int splitterPosition READ splitterPosition WRITE setSplitterPosition)
    Q_PROPERTY(bool propertiesWithoutValueMarked READ propertiesWithoutValueMarked
                   WRITE setPropertiesWithoutValueMarked)

public:
    enum ResizeMode { Interactive, Stretch, Fixed, ResizeToContents };
    Q_ENUM(ResizeMode)

    explicit ExtQtTreePropertyBrowser(QWidget *parent = nullptr);
    ~ExtQtTreePropertyBrowser() override;

    int indentation() const;
    void setIndentation(int indentation);
    bool rootIsDecorated() const;
    void setRootIsDecorated(bool decorated);
    bool alternatingRowColors() const;
    void setAlternatingRowColors(bool enabled);
    bool isHeaderVisible() const { return m_headerVisible; }
    void setHeaderVisible(bool visible);
    ResizeMode resizeMode() const { return m_resizeMode; }
    void setResizeMode(ResizeMode mode);
    int splitterPosition() const;
    void setSplitterPosition(int position);
    bool propertiesWithoutValueMarked() const { return m_markPropertiesWithoutValue; }
    void setPropertiesWithoutValueMarked(bool mark);

    // Opens or closes the item's row; nothing for an item not shown here.
    void setExpanded(QtBrowserItem *item, bool expanded);
    bool isExpanded(QtBrowserItem *item) const;

    // The tree, for tests and for placing the browser.
    QTreeWidget *treeWidget() const;
    QTreeWidgetItem *treeItem(QtBrowserItem *item) const { return m_itemToTreeItem.value(item); }

Q_SIGNALS:
    void collapsed(QtBrowserItem *item);
    void expanded(QtBrowserItem *item);

protected:
    void itemInserted(QtBrowserItem *item, QtBrowserItem *afterItem) override;
    void itemRemoved(QtBrowserItem *item) override;
    void itemChanged(QtBrowserItem *item) override;

private Q_SLOTS:
    void slotCollapsed(const QModelIndex &index);
    void slotExpanded(const QModelIndex &index);
    void slotCurrentBrowserItemChanged(QtBrowserItem *item);
    void slotCurrentTreeItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void slotCurrentTreeItemPressed(QTreeWidgetItem *item, int column);
    void slotTreeItemChanged(QTreeWidgetItem *item, int column);

private:
    friend class ExtQtPropertyEditorView;
    friend class ExtQtPropertyEditorDelegate;

    QtProperty *indexToProperty(const QModelIndex &index) const;
    QTreeWidgetItem *indexToTreeItem(const QModelIndex &index) const;
    QtBrowserItem *indexToBrowserItem(const QModelIndex &index) const;
    bool lastColumn(int column) const;
    void updateItem(QTreeWidgetItem *treeItem);
    void enableItem(QTreeWidgetItem *treeItem);
    void disableItem(QTreeWidgetItem *treeItem);
    QColor calculatedBackgroundColor(QtBrowserItem *item) const;
    QIcon drawExpandIcon() const;

    QMap<QtBrowserItem *, QTreeWidgetItem *> m_itemToTreeItem;
    QMap<QTreeWidgetItem *, QtBrowserItem *> m_treeItemToItem;
    // Never filled: rows take the view's own colours.
    QMap<QtBrowserItem *, QColor> m_backgroundColors;
    ExtQtPropertyEditorView *m_view;
    ExtQtPropertyEditorDelegate *m_delegate;
    QIcon m_expandIcon;
    ResizeMode m_resizeMode = Stretch;
    bool m_headerVisible = false;
    bool m_markPropertiesWithoutValue = false;
    bool m_browserChangedBlocked = false;
    // Set while the browser itself writes into the tree.
    bool m_writingItems = false;
    // The item whose box the current click has just toggled.
    QTreeWidgetItem *m_toggledItem = nullptr;
};
