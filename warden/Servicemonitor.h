#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <QTextDecoder>

#include <memory>

namespace Ui {
class ServicemonitorClass;
}

// The output window of a service program run as a console process. It
// holds the output's last part only, bounded in characters, so that a
// program that floods it costs the window neither memory nor time.
class Servicemonitor : public QDialog
{
    Q_OBJECT
public:
    // Older output goes once the window holds this many characters.
    static constexpr int MaxCharacters = 1000000;
    // A longer line is shown on several: the view lays out a line whole,
    // and one without end would cost it more each time text arrives.
    static constexpr int LongestLine = 1000;
    // And older lines go past this many: each line costs the view about as
    // much memory as a long one, so a flood of short lines would otherwise
    // cost it far more than its characters.
    static constexpr int MaxLines = 50000;

    explicit Servicemonitor(QWidget *parent = nullptr);
    ~Servicemonitor() override;

    // The program's output, UTF-8 (a character split between two reads is
    // put together), at the end of the text.
    void appendText(const QByteArray &bytes);
    QString text() const;

public slots:
    void clearContent();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The text with a line break wherever a line would pass LongestLine.
    QString brokenIntoLines(const QString &text);
    void dropOldestLines();

    QScopedPointer<Ui::ServicemonitorClass> ui;
    std::unique_ptr<QTextDecoder> m_decoder;
    int m_lastLineLength = 0;
};
