#pragma once

#include <QString>

// The console's job defaults (preferences group "jobsDefaults") that a new
// job of the panel starts from.
struct SubmissionDefaults
{
    int defaultEngine = 1;
    QString defaultPool;
    int packetSize = 4;
    int priority = 1;
    int maxNodes = 0;
    float startFrame = 1.0f;
    float endFrame = 1.0f;
    float byFrame = 1.0f;
    int numberBy = 1;
    int stepBy = 1;
};
