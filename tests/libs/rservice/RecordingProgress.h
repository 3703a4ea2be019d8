#pragma once

#include <rservice/NodeServiceControl.h>

#include <QList>
#include <QStringList>

// The progress dialog as the service calls drive it; cancels after a
// number of pauses when asked to.
class RecordingProgress : public RService::ServiceProgress
{
public:
    void begin(const QString &text) override { texts << text; }
    void setStep(int value) override { steps << value; }
    void pause(int ms) override
    {
        ++pauses;
        pauseLengths << ms;
        if (cancelAfter >= 0 && pauses > cancelAfter)
            cancel = true;
    }
    bool cancelled() const override { return cancel; }
    void finish() override { ++finished; }

    QStringList texts;
    QList<int> steps;
    int pauses = 0;
    QList<int> pauseLengths;
    int cancelAfter = -1;
    bool cancel = false;
    int finished = 0;
};
