// A queue view hands its selected job to another view of the workspace:
// "Send job to" loads it into a submission panel, "Nodes working on >
// Select into view" selects the instances that render it. Both are chosen
// from the context menu with the mouse, for two jobs in turn, so that a
// panel or selection left as it was cannot pass.
#include "E2eFixture.h"
#include "TestProfile.h"
#include "UserInput.h"

#include <Console.h>
#include <HostView.h>
#include <JobView.h>
#include <JobViewHolder.h>
#include <SimDispatcherServer.h>
#include <jobs/job.h>
#include <submission/SubmissionView.h>
#include <submission/SubmissionViewHolder.h>

#include <ConsoleMenuBar.h>
#include <QSkinnedDockWidget.h>
#include <layouts/WorkspaceItem.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = TestWaits::ConditionMs;

SubmissionViewHolder *panelOf(Console *console)
{
    for (WorkspaceItem *item : console->submissionPanels())
        if (item->dock)
            if (auto *panel = qobject_cast<SubmissionViewHolder *>(item->dock->contentWidget()))
                return panel;
    return nullptr;
}

// The line edit a panel's form shows beside a field's caption.
QLineEdit *fieldEditor(SubmissionViewHolder *panel, const QString &label)
{
    if (!panel)
        return nullptr;
    for (QLabel *caption : panel->findChildren<QLabel *>()) {
        if (caption->text() != label || !caption->isVisible())
            continue;
        const int middle = caption->mapToGlobal(caption->rect().center()).y();
        for (QLineEdit *edit : caption->parentWidget()->findChildren<QLineEdit *>()) {
            const QRect place(edit->mapToGlobal(QPoint(0, 0)), edit->size());
            if (edit->isVisible() && place.top() <= middle && middle <= place.bottom())
                return edit;
        }
    }
    return nullptr;
}

// The text a panel's form shows for a field.
QString fieldText(SubmissionViewHolder *panel, const QString &label)
{
    QLineEdit *edit = fieldEditor(panel, label);
    return edit ? edit->text() : QStringLiteral("(no field %1)").arg(label);
}

// Clicks into a field of the panel's form and types a text over it, ending
// with Return, as a user fills it in.
bool typeIntoField(SubmissionViewHolder *panel, const QString &label, const QString &text)
{
    QLineEdit *edit = fieldEditor(panel, label);
    if (!edit)
        return false;
    UserInput::fill(edit, text);
    UserInput::key(edit, Qt::Key_Return);
    return E2eFixture::waitFor([&] { return fieldText(panel, label) == text; }, Timeout);
}

// Chooses a workspace in the menu bar's chooser with the mouse.
bool chooseWorkspace(Console *console, const QString &name)
{
    QComboBox *chooser = console->consoleMenuBar()->workspaceChooser();
    const int index = chooser->findText(name);
    if (index < 0)
        return false;
    UserInput::click(chooser);
    QAbstractItemView *list = chooser->view();
    if (!E2eFixture::waitFor([&] { return list->isVisible(); }, Timeout))
        return false;
    UserInput::click(list->viewport(), list->visualRect(list->model()->index(index, 0)).center());
    return E2eFixture::waitFor([&] { return chooser->currentIndex() == index && !list->isVisible() && panelOf(console); },
                               Timeout);
}

} // namespace

class tst_E2eSendJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sendToSubmissionPanel();
    void selectIntoInstancesView();
    // Last: it builds the views anew.
    void formOutlivesWorkspaceSwitch();

private:
    // Selects the queue's row with the mouse and chooses the menu path from
    // its context menu; false when the path was not walked to its end.
    bool choose(int row, const QStringList &path);
    job *jobOnRow(int row) const;
    // The first two top-level rows that hold a job, not a folder.
    QList<int> jobRows() const;

    std::unique_ptr<E2eFixture> fixture;
    JobView *queue = nullptr;
};

void tst_E2eSendJob::initTestCase()
{
    E2eFixture::prepareProcess();
    E2eFixture::resetProfile();
    fixture.reset(new E2eFixture(E2eFixture::Mode::Program));
    SimFarmSettings settings;
    settings.seed = 11;
    settings.jobs = 20;
    settings.hosts = 3;
    settings.logs = 5;
    settings.pools = 1;
    const QString error = fixture->startAndConnect(settings);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    auto *holder = fixture->console()->findChild<JobViewHolder *>();
    QVERIFY(holder);
    queue = holder->view();
    QTRY_VERIFY(queue->model()->rowCount() > 2);
}

void tst_E2eSendJob::cleanupTestCase()
{
    fixture.reset();
}

job *tst_E2eSendJob::jobOnRow(int row) const
{
    queue->selectionModel()->select(queue->model()->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QList<job *> jobs = queue->selectedJobs();
    queue->selectionModel()->clearSelection();
    return jobs.value(0);
}

QList<int> tst_E2eSendJob::jobRows() const
{
    QList<int> rows;
    for (int row = 0; row < queue->model()->rowCount() && rows.size() < 2; ++row)
        if (job *item = jobOnRow(row); item && item->getJobType() == 0)
            rows << row;
    return rows;
}

bool tst_E2eSendJob::choose(int row, const QStringList &path)
{
    const QModelIndex index = queue->model()->index(row, 0);
    queue->scrollTo(index);
    const QPoint at = queue->visualRect(index).center();
    UserInput::click(queue->viewport(), at);
    WindowWatcher watcher;
    watcher.startAction(path);
    UserInput::click(queue->viewport(), at, Qt::RightButton);
    const bool done = watcher.finishAction(Timeout);
    if (!watcher.errors().isEmpty())
        qWarning("%s", qPrintable(watcher.errors().join(QLatin1String("; "))));
    return done && watcher.errors().isEmpty();
}

void tst_E2eSendJob::sendToSubmissionPanel()
{
    auto *holder = fixture->console()->findChild<SubmissionViewHolder *>();
    QVERIFY(holder);
    // The panel takes only what is sent to it.
    QCheckBox *follow = holder->upperBar()->followBox();
    // A busy machine may still be mapping the window: click once it is there.
    QVERIFY(QTest::qWaitForWindowExposed(follow->window(), TestWaits::ConditionMs));
    QTRY_VERIFY(follow->isVisible());
    // The connect dialog may still be closing: its modality takes a click
    // meant for the panel, so a user waits for it and clicks again if the
    // box stayed ticked.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), Timeout);
    QVERIFY(E2eFixture::waitFor(
        [follow] {
            if (follow->isChecked())
                UserInput::click(follow);
            return !follow->isChecked();
        },
        Timeout));
    SubmissionView *panel = holder->findChild<SubmissionView *>();
    QVERIFY(panel);

    const QList<int> rows = jobRows();
    QCOMPARE(rows.size(), 2);
    for (int row : rows) {
        job *sent = jobOnRow(row);
        const QByteArray name = sent->getName();
        QVERIFY(choose(row, {QStringLiteral("Send job to"), QStringLiteral("Submission panel")}));
        QVERIFY(panel->currentJob());
        QCOMPARE(panel->currentJob()->getName(), name);
        QCOMPARE(panel->currentJob()->getTemplateID(), sent->getTemplateID());
    }
}

void tst_E2eSendJob::selectIntoInstancesView()
{
    HostView *nodes = fixture->console()->findChild<HostView *>();
    QVERIFY(nodes);
    // The first instance of the second and third host each renders a job.
    SimFarm &farm = fixture->farm();
    const QStringList hosts = farm.hostAddresses();
    const QList<int> rows = jobRows();
    QCOMPARE(rows.size(), 2);
    QList<int> renderers;
    for (int i = 0; i < 2; ++i) {
        const int row = rows.at(i);
        const int id = farm.nodesOfHost(hosts.at(i + 1)).first();
        RClientLib::RNode *node = farm.mutableNode(id);
        node->setStatus(RClientLib::NodeStatus::Working);
        node->setStatusDescription("Rendering");
        node->setCurrentJobName(jobOnRow(row)->getName());
        farm.touchNode(id);
        renderers << id;
    }
    QTRY_COMPARE_WITH_TIMEOUT(fixture->instancesMismatch(), QString(), Timeout);

    for (int i = 0; i < 2; ++i) {
        QVERIFY(choose(rows.at(i), {QStringLiteral("Nodes working on"), QStringLiteral("Select into view"),
                               QStringLiteral("Instances view")}));
        QCOMPARE(nodes->selectedNodeIds(SelectionFilter::All), QList<int>{renderers.at(i)});
    }
}

// A job name typed into the panel stays through a switch of workspace and
// back, as every field the user filled in.
void tst_E2eSendJob::formOutlivesWorkspaceSwitch()
{
    Console *console = fixture->console();
    SubmissionViewHolder *panel = panelOf(console);
    QVERIFY(panel);
    QVERIFY(UserInput::standStill(console, Timeout));
    QVERIFY(typeIntoField(panel, QStringLiteral("Job name"), QStringLiteral("Lighting pass")));
    QVERIFY(chooseWorkspace(console, QStringLiteral("Default left submission")));
    QTRY_COMPARE(fieldText(panelOf(console), QStringLiteral("Job name")), QStringLiteral("Lighting pass"));
    QVERIFY(chooseWorkspace(console, QStringLiteral("Default right submission")));
    QTRY_COMPARE(fieldText(panelOf(console), QStringLiteral("Job name")), QStringLiteral("Lighting pass"));
    QVERIFY(panelOf(console)->view()->edited());
}

ROVANE_TEST_MAIN(tst_E2eSendJob)
#include "tst_e2e_sendjob.moc"
