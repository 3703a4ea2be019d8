/*
 * Declares the skinned message box. Its four statics differ only in the style icon they give
 * showBox, which turns that icon into a pixmap for build.
 */
#pragma once

#include "QSkinnedDialog.h"

#include <QMessageBox>
#include <QStyle>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

// The console's message box: an icon, a text and a row of standard buttons
// in a skinned frame. Reached through the four statics, which return the
// value of the pressed button (QMessageBox::Ok, Yes, No, Cancel) or 0 when
// the box was closed without one.
class QSkinnedMessageBox : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit QSkinnedMessageBox(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags(),
                                bool resizable = false);

    static int warning(QWidget *parent, const QString &title, const QString &text,
                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static int question(QWidget *parent, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static int critical(QWidget *parent, const QString &title, const QString &text,
                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static int information(QWidget *parent, const QString &title, const QString &text,
                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // Returns the text as it was set on the box. Wrapping changes only the label's width, not its
    // text.
    QString text() const;

private slots:
    void buttonPressed();

private:
    static int showBox(QStyle::StandardPixmap icon, QWidget *parent, const QString &title,
                       const QString &text, QMessageBox::StandardButtons buttons,
                       QMessageBox::StandardButton defaultButton);
    // Creates one box, runs it and deletes it. When defaultButton is NoButton, no button is made
    // the default.
    static int build(const QPixmap &pixmap, QWidget *parent, const QString &title,
                     const QString &text, QMessageBox::StandardButtons buttons,
                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // Turns word wrap on only when the text's width on one line passes the limit.
    void wrapLongText();

    // Holds the created buttons between two stretches.
    QHBoxLayout *m_buttonsRow;
    QGridLayout *m_contentGrid;
    QLabel *m_textLabel;
    QLabel *m_iconLabel;
    // Set by the first button click only. It stays null when the box is closed any other way, and
    // build then returns 0.
    QPushButton *m_pressedButton = nullptr;
};
