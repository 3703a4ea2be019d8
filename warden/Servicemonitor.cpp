#include "Servicemonitor.h"

#include "ui_Servicemonitor.h"

#include <QResizeEvent>
#include <QTextCodec>
#include <QTextCursor>

Servicemonitor::Servicemonitor(QWidget *parent)
    : QDialog(parent, Qt::Tool), ui(new Ui::ServicemonitorClass),
      m_decoder(QTextCodec::codecForName("UTF-8")->makeDecoder())
{
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/icons/Resources/services16.png")));
    ui->textBrowser->document()->setMaximumBlockCount(MaxLines);
    connect(ui->pushButton, &QPushButton::clicked, this, &Servicemonitor::clearContent);
}

Servicemonitor::~Servicemonitor() = default;

void Servicemonitor::appendText(const QByteArray &bytes)
{
    QTextCursor cursor(ui->textBrowser->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_decoder->toUnicode(bytes));
    ui->textBrowser->setTextCursor(cursor);
}

QString Servicemonitor::text() const
{
    return ui->textBrowser->toPlainText();
}

void Servicemonitor::clearContent()
{
    ui->textBrowser->clear();
}

void Servicemonitor::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ui->container->setGeometry(0, 0, event->size().width(), event->size().height());
}
