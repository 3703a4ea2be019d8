#pragma once

#include <QSet>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAction;
class QButtonGroup;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

// The farm's names that the pools chooser offers. The console gives one over
// its pools and instances models; the chooser asks each time its menu opens.
class PoolsChooserSource
{
public:
    virtual ~PoolsChooserSource() = default;
    // Pool names in the order the menu shows them.
    virtual QStringList poolNames() const = 0;
    // Names of the members of a pool; empty when there is no such pool.
    virtual QSet<QString> poolMembers(const QString &pool) const = 0;
    // Instance names in the order the menu shows them.
    virtual QStringList instanceNames() const = 0;
};

// Runs the command-line presets manager of a template modally; true with the
// chosen command line (possibly empty) when the user accepts.
using CommandLineChooser = std::function<bool(int templateId, QWidget *parent, QString *commandLine)>;

// A line edit with a button beside it; the editor takes the keyboard focus
// and hands it and its keys to the line edit.
class ExtVariantEditorLineBase : public QWidget
{
    Q_OBJECT

public:
    QLineEdit *lineEdit() const { return m_lineEdit; }
    QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void contentChanged(const QVariant &value);

protected:
    // With a menu the button has no text and carries the menu.
    ExtVariantEditorLineBase(QWidget *parent, bool withMenu);
    QMenu *menu() const { return m_menu; }
    // Puts text into the line edit without its signals and reports it once.
    void replaceText(const QString &text);

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QLineEdit *m_lineEdit;
    QPushButton *m_button;
    QMenu *m_menu = nullptr;
};

// A file or folder path with a "..." button that opens the dialog its
// settings ask for and remembers the last folder under the path key.
class ExtVariantEditorFileEdit : public ExtVariantEditorLineBase
{
    Q_OBJECT

public:
    explicit ExtVariantEditorFileEdit(QWidget *parent = nullptr);

    QString filter() const { return m_filter; }
    bool isFolder() const { return m_folder; }
    bool isSave() const { return m_save; }
    QString pathKey() const { return m_pathKey; }
    void setFilter(const QString &filter) { m_filter = filter; }
    void setFolder(bool folder) { m_folder = folder; }
    void setSave(bool save) { m_save = save; }
    void setPathKey(const QString &key) { m_pathKey = key; }

public Q_SLOTS:
    // Every change of the text, typed or set, is reported.
    void pathContentChanged(const QString &text);

private:
    void buttonClicked();

    QString m_filter;
    QString m_pathKey;
    bool m_folder = false;
    bool m_save = false;
};

// A command-line fragment, typed or chosen among the template's presets.
class ExtVariantEditorParamBuilder : public ExtVariantEditorLineBase
{
    Q_OBJECT

public:
    explicit ExtVariantEditorParamBuilder(QWidget *parent = nullptr);

    int templateId() const { return m_templateId; }
    void setTemplateId(int id) { m_templateId = id; }
    // Without a chooser the "..." button stays disabled.
    void setCommandLineChooser(const CommandLineChooser &chooser);

private:
    void buttonClicked();

    CommandLineChooser m_chooser;
    int m_templateId = 0;
};

// Pools and instances joined by ",", typed or picked from a menu.
class ExtVariantEditorPoolsChooser : public ExtVariantEditorLineBase
{
    Q_OBJECT

public:
    explicit ExtVariantEditorPoolsChooser(QWidget *parent = nullptr);

    void setSource(const PoolsChooserSource *source) { m_source = source; }
    QMenu *poolsMenu() const { return m_pools; }
    QMenu *addPoolInstancesMenu() const { return m_addPoolInstances; }
    QMenu *subtractPoolInstancesMenu() const { return m_subtractPoolInstances; }
    QMenu *instancesMenu() const { return m_instances; }

private:
    QStringList currentNames() const;
    void writeNames(QStringList names);
    void preparePoolMenu();
    void poolMenuAction(QAction *action);
    void hostsMenuAction(QAction *action);
    void expandedPoolMenuAction(QAction *action);
    void expandedPoolSubtractMenuAction(QAction *action);
    void poolFilterMenuEntireFarmAction();
    void toggleName(QAction *action);

    const PoolsChooserSource *m_source = nullptr;
    QMenu *m_pools;
    QMenu *m_addPoolInstances;
    QMenu *m_subtractPoolInstances;
    QMenu *m_instances;
};

// FFmpeg output flags, typed or appended from a menu of ready-made ones.
class ExtVariantEditorFFMpegOutChooser : public ExtVariantEditorLineBase
{
    Q_OBJECT

public:
    explicit ExtVariantEditorFFMpegOutChooser(QWidget *parent = nullptr);
    QMenu *presetsMenu() const { return menu(); }

private:
    void preparePresetsMenu();
    void presetsMenuAction(QAction *action);
};

// Radio buttons of an exclusive group; a click reports the button's id.
class ExtVariantEditorChoiceBase : public QWidget
{
    Q_OBJECT

public:
    // Checks the button of that id, else the first one.
    void selectById(int id);
    QButtonGroup *buttonGroup() const { return m_group; }

Q_SIGNALS:
    void selectionChanged(const QVariant &value);

protected:
    explicit ExtVariantEditorChoiceBase(QWidget *parent);
    QVBoxLayout *buttonsLayout() const { return m_buttons; }
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void privateSelectionChanged(int id);

    QButtonGroup *m_group;
    QVBoxLayout *m_buttons;
};

// "Yes" (1) above "No" (0).
class ExtVariantEditorYesNo : public ExtVariantEditorChoiceBase
{
    Q_OBJECT

public:
    explicit ExtVariantEditorYesNo(QWidget *parent = nullptr);
    QRadioButton *yesButton() const { return m_yes; }
    QRadioButton *noButton() const { return m_no; }

private:
    QRadioButton *m_yes;
    QRadioButton *m_no;
};

// One radio button per entry name, the entry's index as its id.
class ExtVariantEditorMultiChoice : public ExtVariantEditorChoiceBase
{
    Q_OBJECT

public:
    explicit ExtVariantEditorMultiChoice(QWidget *parent = nullptr);
    QStringList entryNames() const { return m_names; }
    // Rebuilds the buttons; the checked index stays when it still exists.
    void setEntryNames(const QStringList &names);

private:
    QStringList m_names;
};
