#pragma once

#include <QSkinnedDialog.h>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

// Edits a user script's name, group, menu location, launching context and
// context filter. The caller fills the fields, runs the dialog and copies
// them back into the script when it is accepted.
class ScriptProperties : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit ScriptProperties(QWidget *parent = nullptr);

    void setScriptName(const QString &name);
    QString scriptName() const;
    void setScriptGroup(const QString &group);
    QString scriptGroup() const;
    void setLaunchingContext(int context);
    int launchingContext() const;
    void setLocationContext(int location);
    int locationContext() const;
    void setLaunchingContextFilter(const QString &filter);
    QString launchingContextFilter() const;

private slots:
    void preAccept();

private:
    QComboBox *m_location;
    QLineEdit *m_name;
    QLineEdit *m_group;
    QComboBox *m_context;
    QLineEdit *m_filter;
    QDialogButtonBox *m_buttons;
    // Values outside the lists are kept as they came (a script from a
    // newer file), not turned into "no entry".
    int m_otherContext = 0;
    int m_otherLocation = 4;
};
