// The one rights test every view asks its session: the user holds a bit of
// the mask, or holds all rights.
#include "TestMain.h"

#include <core/DispatcherSession.h>
#include <rclientlib/RFarmConstants.h>

#include <QtTest>

namespace Rights = RClientLib::Rights;

namespace {
// A session whose rights are fixed when it is built. It sends nothing and reports itself online,
// so the inherited hasRight sees only the held bits.
class FixedRights : public DispatcherSession
{
public:
    explicit FixedRights(unsigned long long held) : m_held(held) {}
    bool sendRequest(int, const QByteArray &) override { return false; }
    unsigned long long rights() const override { return m_held; }
    bool isOnline() const override { return true; }

private:
    unsigned long long m_held;
};
} // namespace

class tst_DispatcherSession : public QObject
{
    Q_OBJECT

private slots:
    void hasRight_data();
    void hasRight();
};

void tst_DispatcherSession::hasRight_data()
{
    QTest::addColumn<unsigned long long>("held");
    QTest::addColumn<unsigned long long>("mask");
    QTest::addColumn<bool>("allowed");
    // A mask of two rights, where holding either bit is enough: ManageOwnJobs alone passes,
    // ChangeNodeStatus alone does not.
    const unsigned long long either = Rights::ManageOwnJobs | Rights::ManageOthersJobs;
    QTest::newRow("the right itself") << (unsigned long long)Rights::ManageOwnJobs
                                      << (unsigned long long)Rights::ManageOwnJobs << true;
    QTest::newRow("one bit of a two-bit mask") << (unsigned long long)Rights::ManageOwnJobs << either << true;
    QTest::newRow("another right only") << (unsigned long long)Rights::ChangeNodeStatus << either << false;
    // With AllRights held, the mask is granted even though it names only ConfigureTemplates.
    QTest::newRow("all rights") << (unsigned long long)Rights::AllRights
                                << (unsigned long long)Rights::ConfigureTemplates << true;
    // Zero held, as before a login, grants nothing even for a two-bit mask.
    QTest::newRow("before a login") << 0ULL << either << false;
}

void tst_DispatcherSession::hasRight()
{
    QFETCH(unsigned long long, held);
    QFETCH(unsigned long long, mask);
    QFETCH(bool, allowed);
    const FixedRights session(held);
    // FixedRights does not override hasRight, so the base class's test runs on the value rights()
    // returns.
    QCOMPARE(session.hasRight(mask), allowed);
}

ROVANE_TEST_MAIN(tst_DispatcherSession)
#include "tst_dispatchersession.moc"
