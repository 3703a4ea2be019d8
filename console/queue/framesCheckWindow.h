#pragma once

#include "QSkinnedDialog.h"

#include <QIcon>
#include <QList>
#include <QPointer>

class DispatcherSession;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class framesCheckPacket;
class job;
class jobsBaseModel;

// Checks a job's output files on disk: the expected file of every output
// number, formed from a sequence mask, must exist and may have to match a
// size. Runs of numbers with one outcome are listed and can be queued again
// as new jobs rendering only those frames.
class framesCheckWindow : public QSkinnedDialog
{
    Q_OBJECT
public:
    // The most file numbers one check looks at; a job's frame count comes
    // from the dispatcher and is not trusted to be sane.
    static constexpr int MaximumFrames = 1000000;

    struct SizeTest
    {
        bool enabled = false;
        bool range = false;
        quint64 exact = 0;
        quint64 minimum = 0;
        quint64 maximum = 0;
    };

    // Requeued packets are submitted through the session; the job is looked
    // up again in its console's model (null: the job given is kept).
    framesCheckWindow(job *item, DispatcherSession *session, const jobsBaseModel *jobs,
                      QWidget *parent = nullptr);
    ~framesCheckWindow() override;

    const QList<framesCheckPacket *> &packets() const { return m_packets; }
    SizeTest sizeTest() const { return m_sizeTest; }
    void setSizeTest(const SizeTest &test) { m_sizeTest = test; }
    QLineEdit *maskField() const { return m_framesPrefix; }
    QTreeWidget *tree() const { return m_tree; }

    // The outcome of one file of the given size (present or not).
    static int outcome(bool present, quint64 size, const SizeTest &test);

private slots:
    void pickFrames();
    void configure();
    void start();
    void queueWrong();
    void queueSelection();
    void selectionChanged();

private:
    void fillResults();
    // Sends every run, or none when the frames of one are not numbers.
    void queuePackets(const job *source, const QList<const framesCheckPacket *> &runs);
    void queuePacket(const job *source, const framesCheckPacket *packet);
    void clearPackets();
    // The window's job as the queue holds it now; null once it has gone.
    job *currentJob() const;
    bool confirmQueue(const QString &question);

    DispatcherSession *m_session;
    const jobsBaseModel *m_jobs;
    int m_jobId = -1;
    QPointer<job> m_job;
    SizeTest m_sizeTest;
    QList<framesCheckPacket *> m_packets;
    QIcon m_goodIcon;
    QIcon m_missingIcon;
    QIcon m_sizeIcon;

    QLineEdit *m_framesPrefix = nullptr;
    QPushButton *m_pickFrames = nullptr;
    QTreeWidget *m_tree = nullptr;
    QPushButton *m_queueSelection = nullptr;
    QPushButton *m_queueWrong = nullptr;
    QPushButton *m_configBehaviours = nullptr;
    QPushButton *m_startCheck = nullptr;
};
