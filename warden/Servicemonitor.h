#pragma once

#include <QDialog>
#include <QScopedPointer>
#include <QTextDecoder>

#include <memory>

namespace Ui {
class ServicemonitorClass;
}

// The output window of a service program run as a console process.
class Servicemonitor : public QDialog
{
    Q_OBJECT
public:
    // Older lines go once the window holds this many.
    static constexpr int MaxLines = 20000;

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
    QScopedPointer<Ui::ServicemonitorClass> ui;
    std::unique_ptr<QTextDecoder> m_decoder;
};
