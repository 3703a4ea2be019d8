#pragma once

#include <QByteArray>
#include <QString>

// The output of a console process as its relay leaves it: the file, and
// "<file>.1", the one the relay put aside when the file reached its bound.
// Read in slices at the window's pace, following the files as the relay
// turns them over: a reader that keeps up loses nothing, one that fell
// behind by more than a file goes on with the older of the two there are.
// Nothing here ever writes: the bound is the relay's, and holds whether or
// not a warden reads.
class BoundedOutput
{
public:
    BoundedOutput() = default;
    ~BoundedOutput();
    BoundedOutput(const BoundedOutput &) = delete;
    BoundedOutput &operator=(const BoundedOutput &) = delete;

    // The file that "path" put aside last.
    static QString previousPath(const QString &path);

    // Opens the output to be read from its start or, with a tail, from the
    // first whole line of its last `tail` bytes (over both files).
    bool open(const QString &path, qint64 tail = -1);
    void close();
    bool isOpen() const { return m_file >= 0; }

    // The next part of the output: at most maxBytes and maxLines lines.
    QByteArray take(qint64 maxBytes, int maxLines);
    bool hasUnread();

private:
    // Moves on to the file the relay wrote next, once this one has been
    // read to its end and the relay has left it.
    void follow();
    bool openAt(const QString &path, qint64 from, bool wholeLine);

    QString m_path;
    int m_file = -1;
    qint64 m_position = 0;
};
