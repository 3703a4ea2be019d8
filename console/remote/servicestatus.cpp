/*
 * Shows one service call that runs on its own thread. run() takes the call, makes the dialog its
 * parent and wires its start, step and end signals. The call's begun signal shows the dialog
 * through begin(), and its steps move the bar. Its end hides the dialog, schedules its deletion
 * and reports the outcome through requestDone(), unless abandon() came first. Cancel and abandon()
 * both ask the call to stop; only abandon() also silences the outcome and the begun signal.
 */
#include "servicestatus.h"

#include <rservice/ServiceRequestThread.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

servicestatus::servicestatus(QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    QWidget *form = innerDialog;
    form->setObjectName(QStringLiteral("servicestatusClass"));
    resize(357, 102);
    // Application-modal: the program's other windows take no input while a call is shown.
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
    // reset() leaves the bar empty until begin() or a step sets a value within 0 to 10.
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

servicestatus::~servicestatus()
{
    // The thread is a child: deleting it cancels and waits, but its last
    // signals must find nothing here.
    if (m_request)
        m_request->disconnect(this);
}

void servicestatus::run(RService::ServiceRequestThread *request)
{
    m_request = request;
    // As the call's parent, the dialog deletes the call with itself, after the destructor has cut
    // the call's signals.
    request->setParent(this);
    connect(request, &RService::ServiceRequestThread::begun, this, &servicestatus::begin);
    connect(request, &RService::ServiceRequestThread::stepChanged, this, &servicestatus::setValue);
    connect(request, &QThread::finished, this, &servicestatus::requestEnded);
    request->start(QThread::InheritPriority);
}

void servicestatus::abandon()
{
    m_abandoned = true;
    if (m_request) {
        // A call that had not yet begun must not show the dialog again.
        disconnect(m_request, &RService::ServiceRequestThread::begun, this, &servicestatus::begin);
        m_request->cancel();
    }
    hide();
}

void servicestatus::requestEnded()
{
    // The dialog goes in the turn that tells the outcome, not before.
    hide();
    // deleteLater() only schedules the deletion, so m_request, a child, is still alive for the
    // emit below.
    deleteLater();
    if (!m_abandoned)
        emit requestDone(m_request->kept(), m_request->status(), m_request->detail());
}

void servicestatus::on_cancelButton_clicked()
{
    // Only asks the call to stop; the dialog stays up until the thread ends and requestEnded()
    // hides it. Before run() there is nothing to cancel.
    if (m_request)
        m_request->cancel();
}
