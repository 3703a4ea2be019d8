#pragma once

#include <QString>
#include <QTemporaryDir>

// Gives a test its own HOME, XDG folders and settings, so no test reads or
// writes the real profile. Create one before the QApplication (see
// ROVANE_TEST_MAIN) or at the start of a test case.
class TestProfile
{
public:
    TestProfile();
    ~TestProfile();

    QString home() const { return m_dir.path(); }
    QString path(const QString &relative) const;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
    QByteArray m_oldCache;
    QByteArray m_oldRuntime;
};

// A test main that isolates the profile and runs offscreen.
#define ROVANE_TEST_MAIN(TestClass)                                                               \
    int main(int argc, char **argv)                                                               \
    {                                                                                             \
        TestProfile profile;                                                                      \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                       \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                              \
        QApplication app(argc, argv);                                                             \
        if (qEnvironmentVariableIsEmpty("ROVANE_DPI"))                                            \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                              \
        TestClass tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                \
        return QTest::qExec(&tc, argc, argv);                                                     \
    }
