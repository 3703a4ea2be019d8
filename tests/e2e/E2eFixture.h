#pragma once

#include <SimFarm.h>

#include "TestWaits.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class Console;
class SimDispatcherServer;
class SimTemplates;

// A scripted dispatcher on loopback with a generated farm, and a real
// console connected to it through the connect dialog. The mismatch checks
// answer an empty text while what the console shows agrees with the farm,
// else the first difference, so that they can be polled with QTRY_COMPARE.
class E2eFixture
{
public:
    // Bare: a console set up for its models and views, whose boxes are
    // answered Yes or Ok at once. Program: the console loaded and shown as
    // the program starts it, with real boxes a test must answer.
    enum class Mode { Bare, Program };
    explicit E2eFixture(Mode mode = Mode::Bare);
    ~E2eFixture();

    // Once per test program, before any fixture: the console's settings
    // identity, and passwords kept out of the desktop keyring.
    static void prepareProcess();
    // Before each fixture: empty settings (no update check), no user data
    // folder and no templates left from the previous case.
    static void resetProfile();

    // How many templates the dispatcher holds (made from the skeletons in
    // turn); set before start.
    void setTemplateCount(int count) { m_templateCount = count; }
    // Generates the farm and starts listening; false with the reason.
    bool start(const SimFarmSettings &settings, QString *error);
    SimFarm &farm() { return m_farm; }
    SimDispatcherServer *server() const { return m_server.get(); }
    Console *console() const { return m_console.get(); }

    // Fills the connect dialog as a user would and starts the connection
    // (jobs, hosts and logs flows); `forceResync` is the dialog's box that
    // asks for the whole queue instead of the changes since the cache.
    void connectConsole(bool forceResync = true);
    // Connected, with every step done and nothing left pending.
    bool waitConnected(int timeoutMs = TestWaits::ConditionMs);
    // Ends the link from the console and waits until both sides know it.
    bool disconnectConsole(int timeoutMs = TestWaits::ConditionMs);
    // Disconnects, connects again and waits until connected.
    bool reconnect();
    // Starts the farm, runs `beforeConnect` (if any), connects the console
    // and waits; an empty text when connected, else what failed.
    QString startAndConnect(const SimFarmSettings &settings,
                            const std::function<void()> &beforeConnect = nullptr);

    // Runs the event loop until the condition holds or the time is up. Both
    // peers live in this thread: unlike QTest's waits, this one never
    // sleeps, so a download's many round trips do not each wait out a sleep.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs);

    // Both ends of the link are at rest: no download open, every byte
    // either side sent read and every whole frame taken, nothing the
    // dispatcher still has to tell. What was asked and answered so far is
    // then over; a step closed only then leaves nothing to the next.
    bool linkAtRest() const;

    // Closes the console and starts a new one that reads the queue cache
    // as the program does at start-up.
    void restartConsole();

    // Message boxes the console raised (kind, text); each was answered Yes
    // or Ok.
    QStringList boxes() const;

    QString jobsMismatch() const;
    QString instancesMismatch() const;
    QString hostsMismatch() const;
    QString logsMismatch() const;
    QString poolsMismatch() const;
    // All of the above, the first difference found.
    QString mismatch() const;

private:
    std::unique_ptr<SimTemplates> m_templates;
    int m_templateCount = 2;
    SimFarm m_farm;
    std::unique_ptr<SimDispatcherServer> m_server;
    std::unique_ptr<Console> m_console;
};
