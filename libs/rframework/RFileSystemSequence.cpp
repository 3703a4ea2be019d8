// Numbered file sequences: masks with a run of '#' for the frame number.
#include "RFileSystem.h"

namespace RFramework {

namespace {

// Where the file name starts: after the last '/' or '\'.
int fileNameStart(const QByteArray &path)
{
    const int slash = qMax(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return slash + 1;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

QByteArray RFileSystem::GetSequenceMask(const QByteArray &path)
{
    const int nameStart = fileNameStart(path);
    // The extension is the part after the last dot of the file name; digits
    // there ("mp4", "r3d") never count as the frame number.
    int nameEnd = path.lastIndexOf('.');
    if (nameEnd < nameStart)
        nameEnd = path.size();
    int runEnd = nameEnd;
    while (runEnd > nameStart && !isDigit(path.at(runEnd - 1)))
        --runEnd;
    if (runEnd == nameStart)
        return QByteArray();
    int runStart = runEnd;
    while (runStart > nameStart && isDigit(path.at(runStart - 1)))
        --runStart;
    QByteArray mask = path;
    mask.replace(runStart, runEnd - runStart, QByteArray(runEnd - runStart, '#'));
    return mask;
}

QByteArray RFileSystem::GetFileFromMask(const QByteArray &mask, int number)
{
    const int nameStart = fileNameStart(mask);
    const int runEnd = mask.lastIndexOf('#') + 1;
    if (runEnd <= nameStart)
        return QByteArray();
    int runStart = runEnd - 1;
    while (runStart > nameStart && mask.at(runStart - 1) == '#')
        --runStart;
    const int width = runEnd - runStart;
    QByteArray digits = QByteArray::number(qAbs(qint64(number)));
    if (digits.size() < width - (number < 0 ? 1 : 0))
        digits.prepend(QByteArray(width - (number < 0 ? 1 : 0) - digits.size(), '0'));
    if (number < 0)
        digits.prepend('-');
    QByteArray path = mask;
    path.replace(runStart, width, digits);
    return path;
}

} // namespace RFramework
