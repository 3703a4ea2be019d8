#pragma once

#include <core/HeaderColumn.h>
#include "QSkinnedDialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The dialog in which the user chooses a view's columns: which appear, in
// which order, with which header text, alignment and default width. Job
// views may also add columns bound to a typed content key.
//
// Use: setCustomFieldsAllowed (job views), setColumns, setDefaultColumns,
// fillAvailableColumns, fillConfiguredColumns(-1), updateControls, exec; on
// acceptance, columns() gives the result.
class HeaderManager : public QSkinnedDialog
{
    Q_OBJECT

public:
    HeaderManager(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                  bool resizable = false);
    ~HeaderManager() override;

    void setCustomFieldsAllowed(bool allowed) { m_customFieldsAllowed = allowed; }
    // Both take a deep copy.
    void setColumns(const HeaderColumnList &columns);
    void setDefaultColumns(const HeaderColumnList &columns);
    // Replaces the target's columns by a copy of the configured ones.
    void columns(HeaderColumnList &target) const;

    void fillAvailableColumns();
    void fillConfiguredColumns(int currentIndex);
    void updateControls();
    // The whole use above on a view's columns: true when the user accepted,
    // and columns() then gives the result.
    bool editColumns(const HeaderColumnList &columns, const HeaderColumnList &defaults);

    // The text form of column lists (see HeaderColumnsXml.h).
    static QString columnsToXml(const HeaderColumnList &columns);
    static bool columnsFromXml(HeaderColumnList &target, const HeaderColumnList &defaults,
                               const QString &text);
    static bool storeColumns(const HeaderColumnList &columns, const QString &group);
    static HeaderColumn *findColumnByContent(const HeaderColumnList &columns, const QString &content);

private slots:
    void actionMoveLeft();
    void actionMoveRight();
    void actionMoveUp();
    void actionMoveDown();
    void actionApply();
    void preAccept();
    void enableApply();
    void customColumnsSelectionChanged();
    void defaultColumnsSelectionChanged();

private:
    void buildForm();
    // The current entry's index data when it belongs to the list, else null.
    bool currentIn(const QListWidget *list, int *index) const;
    void moveConfigured(int offset);

    HeaderColumnList m_defaults;
    HeaderColumnList m_configured;
    bool m_customFieldsAllowed = false;
    QListWidget *m_activeList = nullptr;
    QListWidgetItem *m_currentItem = nullptr;

    QListWidget *m_customColumns = nullptr;
    QListWidget *m_defaultColumns = nullptr;
    QLineEdit *m_headerText = nullptr;
    QLineEdit *m_customTag = nullptr;
    QLineEdit *m_defaultSize = nullptr;
    QComboBox *m_contentAlignment = nullptr;
    QPushButton *m_moveLeft = nullptr;
    QPushButton *m_moveRight = nullptr;
    QPushButton *m_moveUp = nullptr;
    QPushButton *m_moveDown = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};
