#pragma once

#include <QList>
#include <QString>

class QIODevice;
class QXmlStreamReader;
class QXmlStreamWriter;
class job;
class jobPreset;

// The jobs document (queue.xml, job files "*.jxl") and the presets document
// (Presets.xml). The operations work on a device the caller opened; the
// writers answer false when the device refused the data. Jobs and presets
// read are appended to the caller's list and owned by the caller from then
// on, also after a failed read.
//
// withFlags keeps the paused, locked and archived flags (the queue cache).

void initJobsXmlWriter(QXmlStreamWriter &writer);
void initJobsXmlReader(QXmlStreamReader &reader);

bool writeJobsFile(QXmlStreamWriter &writer, QIODevice *device, const QList<job *> &jobs,
                   bool withChunks, const QString &dispatcherAddress, const QString &username,
                   const qint64 *lastUpdateTime = nullptr, bool withFlags = false);
void writeJobTree(QXmlStreamWriter &writer, const QList<job *> &jobs, bool withChunks,
                  bool withFlags = false);
bool readJobsFile(QXmlStreamReader &reader, QIODevice *device, QList<job *> &jobs,
                  QString &dispatcherAddress, QString &username,
                  qint64 *lastUpdateTime = nullptr, bool withFlags = false);
void readJobElements(QXmlStreamReader &reader, QList<job *> &jobs, qint64 *lastUpdateTime,
                     bool withFlags = false);

bool writePresetsFile(QXmlStreamWriter &writer, QIODevice *device,
                      const QList<jobPreset *> &presets);
void writePresetElement(QXmlStreamWriter &writer, const jobPreset *preset);
bool readPresetsFile(QXmlStreamReader &reader, QIODevice *device, QList<jobPreset *> &presets);
void readPresetElements(QXmlStreamReader &reader, QList<jobPreset *> &presets);
void readPresetElement(QXmlStreamReader &reader, jobPreset *preset);

// Whole files, written through QSaveFile so a failed write leaves the old
// file in place; false with the reason in `error`.
bool saveJobsFile(const QString &path, const QList<job *> &jobs, bool withChunks,
                  const QString &dispatcherAddress, const QString &username,
                  const qint64 *lastUpdateTime, bool withFlags, QString *error);
bool savePresetsFile(const QString &path, const QList<jobPreset *> &presets, QString *error);
bool loadJobsFile(const QString &path, QList<job *> &jobs, QString &dispatcherAddress,
                  QString &username, qint64 *lastUpdateTime, bool withFlags, QString *error);
bool loadPresetsFile(const QString &path, QList<jobPreset *> &presets, QString *error);
