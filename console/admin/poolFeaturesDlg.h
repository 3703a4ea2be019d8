#pragma once

#include <widgets/QSkinnedDialog.h>

#include <rclientlib/RTimeRule.h>

#include <QList>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace RClientLib {
class RPool;
}

// Edits one pool of the pools editor's copy in place: its priorities, the
// automatic-membership filters and its time rules. Rule changes are written
// at once; the fields only on OK.
class poolFeaturesDlg : public QSkinnedDialog
{
    Q_OBJECT
public:
    poolFeaturesDlg(RClientLib::RPool *pool, QWidget *parent = nullptr);
    ~poolFeaturesDlg() override;

public slots:
    void preAccept();
    void updateRuleButtons();
    void addRule();
    void removeRule();
    void editRule();
    void moveUpRule();
    void moveDownRule();
    QString getTimeRuleDay(int day);

private:
    void refreshRules();
    int selectedRule() const;

    RClientLib::RPool *m_pool;
    QList<RClientLib::RTimeRule *> rules;
    QCheckBox *m_enableJobsPriority, *m_enableHostsPriority;
    QLineEdit *m_jobsPriority, *m_hostsPriority, *m_autoPoolNetmask, *m_autoPoolHostname;
    QTreeWidget *m_rulesTree;
    QPushButton *m_addRule, *m_removeRule, *m_editRule, *m_moveUpRule, *m_moveDownRule;
};
