/*
 * Declares a skinned dialog that reads one value through one of three editors, chosen by the
 * Editor value that the private create receives. Each public static takes a title, a label,
 * optional ok and check pointers and window flags. The private create and finish take the same ok,
 * check and flags arguments. The four statics differ in the value type they return and in the
 * extra arguments that type needs.
 */
#pragma once

#include "QSkinnedDialog.h"

#include <QDateTime>
#include <QLineEdit>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// Asks for one value (integer, text, list item or date and time) in a skinned
// frame, optionally behind a check box that enables the editor. The statics
// set *ok to true only on Ok and write the check box back only on Ok.
class QSkinnedInputDialog : public QSkinnedDialog
{
    Q_OBJECT
public:
    // resizable defaults to false, the same default as in the skinned message box.
    explicit QSkinnedInputDialog(QWidget *parent = nullptr,
                                 Qt::WindowFlags flags = Qt::WindowFlags(), bool resizable = false);

    static int getInteger(QWidget *parent, const QString &title, const QString &label, int value,
                          int minimum, int maximum, bool *ok = nullptr, bool *check = nullptr,
                          Qt::WindowFlags flags = Qt::WindowFlags());
    static QString getText(QWidget *parent, const QString &title, const QString &label,
                           QLineEdit::EchoMode echo = QLineEdit::Normal,
                           const QString &text = QString(), bool *ok = nullptr,
                           bool *check = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // Returns an int, not the text of the chosen item, and the current choice is also passed in as
    // an int beside the items.
    static int getItem(QWidget *parent, const QString &title, const QString &label,
                       int current, const QStringList &items, bool *ok = nullptr,
                       bool *check = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    static QDateTime getDateTime(QWidget *parent, const QString &title, const QString &label,
                                 const QDateTime &value, bool *ok = nullptr,
                                 bool *check = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

public slots:
    void onEnable();

private slots:
    void accept() override;

private:
    // Selects the editor that create sets up: a line edit, a date-time edit or a combo box, which
    // match the three editor members below.
    enum class Editor { Line, DateTime, Combo };
    static QSkinnedInputDialog *create(QWidget *parent, const QString &title,
                                       const QString &label, bool *ok, bool *check,
                                       Qt::WindowFlags flags, Editor editor);
    static void finish(QSkinnedInputDialog *dialog, bool *ok, bool *check);

    QCheckBox *m_checkBox;
    QHBoxLayout *m_buttonsRow;
    QVBoxLayout *m_mainLayout;
    QLabel *m_promptLabel;
    QLineEdit *m_lineEdit;
    QDateTimeEdit *m_dateTimeEdit;
    QDateTime m_acceptedDateTime;
    QComboBox *m_comboBox;
};
