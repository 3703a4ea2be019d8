#pragma once

#include <rclientlib/RPropertiesMap.h>

#include <QList>
#include <QString>

// One command-line preset of a template: values for the template's
// additional submission items, from which the template builds the
// command-line fragment.
struct cmdPreset
{
    QString name;
    QString cmdline;
    RClientLib::RPropertiesMap items;
};

namespace CmdPresetsFile {

// "cmdPreset_<template id>.xml" in the folder.
QString path(const QString &folder, int templateId);
// Appends the file's presets to the list; false with the reader's error
// when it is not a version 8.0 presets document (the presets read before
// the fault stay). A missing file holds no presets and reads as true.
bool read(const QString &path, QList<cmdPreset *> &presets, QString *error);
// Writes the list through a save file; false with the reason, the old file
// left as it was.
bool write(const QString &path, const QList<cmdPreset *> &presets, QString *error);

} // namespace CmdPresetsFile
