// The lock that keeps an editor's sending buttons grey once its link ends,
// and the guard that does the same for the boxes a view's action opens.
#include <core/DispatcherSession.h>
#include <core/EditorSendGate.h>
#include <core/ModalSendGuard.h>

#include <QSkinnedInputDialog.h>
#include <QSkinnedMessageBox.h>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A link whose end the test calls: what a gate watches of it.
class Link
{
public:
    EditorSendGate gate()
    {
        return EditorSendGate({}, [this](QObject *context, std::function<void()> ended) {
            m_watchers.append({context, std::move(ended)});
        });
    }
    void end()
    {
        for (const auto &watcher : qAsConst(m_watchers))
            if (watcher.first)
                watcher.second();
        m_watchers.clear();
    }

private:
    QList<QPair<QPointer<QObject>, std::function<void()>>> m_watchers;
};

class Session : public DispatcherSession
{
public:
    bool sendRequest(int, const QByteArray &) override { return false; }
    unsigned long long rights() const override { return 0; }
    bool isOnline() const override { return online; }
    void setOnline(bool value)
    {
        online = value;
        emit onlineChanged(value);
    }
    bool online = true;
};

struct Editor
{
    Editor() : buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog)) {}
    QPushButton *ok() const { return buttons->button(QDialogButtonBox::Ok); }
    QPushButton *cancel() const { return buttons->button(QDialogButtonBox::Cancel); }
    QDialog dialog;
    QDialogButtonBox *buttons;
};

void guardWith(const EditorSendGate &gate, Editor &editor, bool bySenders)
{
    if (bySenders)
        gate.guardSenders(&editor.dialog);
    else
        gate.guard(&editor.dialog, {editor.ok()});
}

// The visible button of that text in the top modal box, or null.
QPushButton *boxButton(const QString &text)
{
    QWidget *box = QApplication::activeModalWidget();
    if (!box)
        return nullptr;
    for (QPushButton *button : box->findChildren<QPushButton *>())
        if (button->isVisible() && button->text() == text)
            return button;
    return nullptr;
}

// Runs the user's steps one after the other from a timer, also inside
// the modal loops the code under test opens.
class Steps
{
public:
    explicit Steps(QList<std::function<bool()>> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this]() {
            if (m_running)
                return;
            m_running = true;
            while (!m_steps.isEmpty() && m_steps.first()())
                m_steps.removeFirst();
            m_running = false;
        });
        m_timer.start(10);
    }
    int left() const { return m_steps.size(); }

private:
    QTimer m_timer;
    QList<std::function<bool()>> m_steps;
    bool m_running = false;
};

// Done once the top box shows that button: then runs `then` on it.
std::function<bool()> onBox(const QString &button, std::function<void(QPushButton *)> then)
{
    return [button, then]() {
        QPushButton *found = boxButton(button);
        if (!found)
            return false;
        then(found);
        return true;
    };
}

void closeTopBox()
{
    if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        box->reject();
}

} // namespace

class tst_SendGate : public QObject
{
    Q_OBJECT

private slots:
    void lockHoldsAgainstTheEditor_data();
    void lockHoldsAgainstTheEditor();
    void refilledEditorTakesTheNewGate();
    void questionYesGreysWithTheLink();
    void everyBoxOfTheActionFollowsItsLink();
};

void tst_SendGate::lockHoldsAgainstTheEditor_data()
{
    QTest::addColumn<bool>("bySenders");
    QTest::newRow("named buttons") << false;
    QTest::newRow("the dialog's senders") << true;
}

void tst_SendGate::lockHoldsAgainstTheEditor()
{
    QFETCH(bool, bySenders);
    Link link;
    Editor editor;
    guardWith(link.gate(), editor, bySenders);
    QVERIFY(editor.ok()->isEnabled());

    link.end();
    QVERIFY(!editor.ok()->isEnabled());
    QVERIFY(editor.cancel()->isEnabled());
    // The editor's own logic turns OK on again after an edit.
    editor.ok()->setEnabled(true);
    QVERIFY2(!editor.ok()->isEnabled(), "the editor made OK live after the link ended");
    editor.dialog.setEnabled(false);
    editor.dialog.setEnabled(true);
    QVERIFY(!editor.ok()->isEnabled());
}

void tst_SendGate::refilledEditorTakesTheNewGate()
{
    Link first;
    Link second;
    Editor editor;
    editor.dialog.show();
    first.gate().guard(&editor.dialog, {editor.ok()});
    first.end();
    QVERIFY(!editor.ok()->isEnabled());

    // Refilled from the next link: OK sends there.
    second.gate().guard(&editor.dialog, {editor.ok()});
    QVERIFY2(editor.ok()->isEnabled(), "the ended link's lock stayed on the refilled editor");
    second.end();
    QVERIFY(!editor.ok()->isEnabled());

    // A gate still watching when the editor is refilled lets go of it:
    // only the new gate's link greys OK.
    Link third;
    Link fourth;
    third.gate().guardSenders(&editor.dialog);
    QVERIFY(editor.ok()->isEnabled());
    fourth.gate().guardSenders(&editor.dialog);
    third.end();
    QVERIFY(editor.ok()->isEnabled());
    fourth.end();
    QVERIFY(!editor.ok()->isEnabled());
}

void tst_SendGate::questionYesGreysWithTheLink()
{
    Session session;
    bool yesGrey = false;
    Steps steps({onBox(QStringLiteral("Yes"),
                       [&](QPushButton *) { session.setOnline(false); }),
                 onBox(QStringLiteral("Yes"),
                       [&](QPushButton *yes) {
                           yesGrey = !yes->isEnabled();
                           QTest::mouseClick(yes, Qt::LeftButton);
                           if (QPushButton *no = boxButton(QStringLiteral("No")))
                               QTest::mouseClick(no, Qt::LeftButton);
                       })});
    int answer = 0;
    {
        const ModalSendGuard guard(session);
        answer = QSkinnedMessageBox::question(nullptr, QStringLiteral("t"), QStringLiteral("Send?"),
                                              QMessageBox::Yes | QMessageBox::No);
    }
    QCOMPARE(steps.left(), 0);
    QVERIFY2(yesGrey, "Yes stayed live on the ended link");
    QCOMPARE(answer, int(QMessageBox::No));
}

// The action asks for a name, the link ends under the box, then the action
// asks again: each of its boxes has its OK grey, also after a new link is
// up; a box that another link's message brings up meanwhile keeps its Yes,
// and so does the next action's.
void tst_SendGate::everyBoxOfTheActionFollowsItsLink()
{
    Session session;
    bool firstGrey = false;
    bool againGrey = false;
    bool otherYesLive = false;
    Steps steps({onBox(QStringLiteral("Ok"),
                       [&](QPushButton *ok) {
                           session.setOnline(false);
                           firstGrey = !ok->isEnabled();
                           // Another link's question, from within the box's loop.
                           QTimer::singleShot(0, [&]() {
                               QSkinnedMessageBox::question(nullptr, QStringLiteral("t"),
                                                            QStringLiteral("Other link?"),
                                                            QMessageBox::Yes | QMessageBox::No);
                           });
                       }),
                 onBox(QStringLiteral("Yes"),
                       [&](QPushButton *yes) {
                           otherYesLive = yes->isEnabled();
                           closeTopBox();
                       }),
                 [&]() {
                     if (!boxButton(QStringLiteral("Ok")))
                         return false;
                     closeTopBox();
                     session.setOnline(true);
                     return true;
                 },
                 onBox(QStringLiteral("Ok"),
                       [&](QPushButton *ok) {
                           againGrey = !ok->isEnabled();
                           closeTopBox();
                       })});
    {
        const ModalSendGuard guard(session);
        for (int ask = 0; ask < 2; ++ask) {
            bool ok = false;
            QSkinnedInputDialog::getText(nullptr, QStringLiteral("t"), QStringLiteral("Name:"),
                                         QLineEdit::Normal, QStringLiteral("job"), &ok);
            QVERIFY(!ok);
        }
    }
    QCOMPARE(steps.left(), 0);
    QVERIFY2(firstGrey, "the box up when the link ended kept its OK");
    QVERIFY2(againGrey, "the box the action opened after the loss took its OK live");
    QVERIFY2(otherYesLive, "another link's question was greyed by this action's loss");

    // The next action, on the new link.
    bool nextLive = false;
    Steps next({onBox(QStringLiteral("Yes"), [&](QPushButton *yes) {
        nextLive = yes->isEnabled();
        closeTopBox();
    })});
    {
        const ModalSendGuard guard(session);
        QSkinnedMessageBox::question(nullptr, QStringLiteral("t"), QStringLiteral("Send?"),
                                     QMessageBox::Yes | QMessageBox::No);
    }
    QVERIFY(nextLive);
}

QTEST_MAIN(tst_SendGate)
#include "tst_sendgate.moc"
