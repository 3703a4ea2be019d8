#pragma once

#include <widgets/QSkinnedDialog.h>

#include <QStringList>

class QAbstractButton;
class QComboBox;
class QDialogButtonBox;
class QPlainTextEdit;
class QPushButton;

// Edits the seven notification mail templates one at a time and can put
// back a built-in default. It sends nothing: the caller hands the texts in
// and takes them back after OK.
class templatesEditorDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit templatesEditorDialog(QWidget *parent = nullptr);

    void setTemplates(const QStringList &templates);
    void getTemplates(QStringList &templates) const;

    // Test access.
    QComboBox *templatesList() const { return m_choice; }
    QPlainTextEdit *templateText() const { return m_text; }
    QDialogButtonBox *buttonBox() const { return m_buttons; }

public slots:
    void buttonClicked(QAbstractButton *button);
    void templateChanged();
    void textChanged();
    void saveItem(int selectedItem);
    void restoreDefaults();
    void preAccept();

private:
    bool askToSave(int index);
    void loadShown(int index);

    QStringList m_templates;
    QStringList m_given;
    bool m_modified = false;
    int m_shown = 0;
    QComboBox *m_choice = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_restore = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
