#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The output file of a console process: the window takes it in slices, and
// a thread of its own empties it past its bound as soon as the program has
// written, so that a program writing faster than the window reads, or while
// the window is busy, fills neither the disk nor the memory. Of output not
// taken yet, the last part is kept when the file is emptied.
//
// The thread touches nothing but this object's state, under its lock, and
// tells of new output through a callback that must only post to the window.
class BoundedOutput
{
public:
    // Past maxBytes the file is emptied; of what had not been taken, the
    // last maxBytes are kept.
    explicit BoundedOutput(qint64 maxBytes);
    ~BoundedOutput();
    BoundedOutput(const BoundedOutput &) = delete;
    BoundedOutput &operator=(const BoundedOutput &) = delete;

    // Opens the file, to be taken from the first whole line at or after
    // `from` (looked for within skipAtMost bytes).
    bool open(const QString &path, qint64 from = 0, qint64 skipAtMost = 0);

    // Starts the thread. newOutput is called from it when there is output
    // that the taker has not been told of since it last took or asked.
    void startBounding(std::function<void()> newOutput);
    // Ends the thread, waiting for its last look at the file; the file can
    // still be taken from.
    void stopBounding();

    // The next part of the output: at most maxBytes and maxLines lines.
    QByteArray take(qint64 maxBytes, int maxLines);
    bool hasUnread();

private:
    void watch();
    // Empties the file once past the bound, keeping its unread last part.
    void boundLocked();
    bool hasUnreadLocked() const;
    qint64 fileSize() const;

    const qint64 m_maxBytes;
    QString m_path;
    int m_file = -1;
    std::mutex m_lock;
    // Under m_lock:
    qint64 m_position = 0;
    // Taken out of the file before it was emptied, not yet handed on.
    QByteArray m_kept;
    bool m_told = false;
    // What one look reads, kept between looks.
    std::vector<char> m_window;

    std::function<void()> m_newOutput;
    int m_changes = -1; // inotify, on the file
    int m_stop = -1;    // eventfd
    std::thread m_thread;
};
