/*
 * Loads the test's templates once in initTestCase, failing the whole test case with the loader's
 * reason, and in cleanupTestCase releases the recording doubles before unloading the templates.
 */
#include "SubmissionTestCase.h"

#include <QtTest>

SubmissionTestCase::SubmissionTestCase(QList<QPair<QString, QString>> sources)
    : m_sources(std::move(sources))
{
}

void SubmissionTestCase::renewDoubles()
{
    m_session = std::make_unique<RecordingSession>();
    m_prompts = std::make_unique<RecordingPrompts>();
}

void SubmissionTestCase::initTestCase()
{
    QString error;
    QVERIFY2(m_templates.load(m_sources, &error), qPrintable(error));
}

void SubmissionTestCase::cleanupTestCase()
{
    m_prompts.reset();
    m_session.reset();
    m_templates.unload();
}
