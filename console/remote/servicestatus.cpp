#include "servicestatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

servicestatus::servicestatus(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    QWidget *form = innerDialog;
    form->setObjectName(QStringLiteral("servicestatusClass"));
    resize(357, 102);
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(form);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    auto *top = new QHBoxLayout;
    m_label = new QLabel(QCoreApplication::translate("servicestatusClass", "Starting Dispatcher service..."), form);
    m_label->setObjectName(QStringLiteral("label"));
    top->addWidget(m_label);
    top->addStretch();
    layout->addLayout(top);
    m_progressBar = new QProgressBar(form);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setRange(0, 10);
    m_progressBar->reset();
    m_progressBar->setTextVisible(false);
    layout->addWidget(m_progressBar);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    m_cancelButton = new QPushButton(QCoreApplication::translate("servicestatusClass", "Cancel"), form);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    bottom->addWidget(m_cancelButton);
    bottom->addStretch();
    layout->addLayout(bottom);
    connect(m_cancelButton, &QPushButton::clicked, this, &servicestatus::on_cancelButton_clicked);
    setResizable(false);
    applySkin();
    setWindowTitle(QCoreApplication::translate("servicestatusClass", "Service Control"));
}

void servicestatus::setText(const QString &text)
{
    m_label->setText(text);
}

QString servicestatus::text() const
{
    return m_label->text();
}

void servicestatus::setValue(int value)
{
    m_progressBar->setValue(value);
}

int servicestatus::value() const
{
    return m_progressBar->value();
}

void servicestatus::begin(const QString &text)
{
    setText(text);
    setValue(0);
    show();
}

void servicestatus::pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 left = ms - timer.elapsed();
        if (left <= 0 || m_cancelled)
            return;
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(20, left)));
    }
}

void servicestatus::finish()
{
    hide();
}

void servicestatus::on_cancelButton_clicked()
{
    m_cancelled = true;
}
