#pragma once

#include "SubmissionTestDoubles.h"
#include "SubmissionTestTemplates.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <memory>

// The base of the submission tests: loads the test's templates (file name,
// Python text) once for all its functions, and hands each function a fresh
// recording session and prompts.
class SubmissionTestCase : public QObject
{
    Q_OBJECT

protected:
    explicit SubmissionTestCase(QList<QPair<QString, QString>> sources);

    // For the next test function, from its init(); the views built on the
    // last ones must be gone.
    void renewDoubles();

    SubmissionTestTemplates m_templates;
    std::unique_ptr<RecordingSession> m_session;
    std::unique_ptr<RecordingPrompts> m_prompts;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

private:
    QList<QPair<QString, QString>> m_sources;
};
