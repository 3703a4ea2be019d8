#pragma once

#include <QObject>
#include <QString>

class job;

// A named copy of a job, offered as a submission preset. The preset owns one
// reference of its job.
class jobPreset : public QObject
{
    Q_OBJECT

public:
    explicit jobPreset(const ::job *source = nullptr, QObject *parent = nullptr);
    ~jobPreset() override;

    ::job *job() const { return m_job; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

private:
    ::job *m_job = nullptr;
    QString m_name;
};
