#pragma once

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace RService {

using AbandonFlag = std::shared_ptr<std::atomic_bool>;

namespace Detail {
inline std::atomic_int &detachedWorkCount()
{
    static std::atomic_int count{0};
    return count;
}
} // namespace Detail

// Work started by runDetached that has not ended yet, abandoned or not.
inline int detachedWorkInProgress()
{
    return Detail::detachedWorkCount();
}

// Runs `work` (taking the abandon flag, giving a result) on a thread of its
// own and hands the result to `done` on `receiver`'s thread, unless the work
// was abandoned first: through the flag it returns, or by `receiver` going.
// Nobody waits for that thread, not even the application as it quits, so
// work stuck on a silent peer is left behind instead of holding anyone up;
// it must therefore use nothing that its receiver owns.
template <class Work, class Done>
AbandonFlag runDetached(QObject *receiver, Work work, Done done)
{
    using Result = std::decay_t<std::invoke_result_t<Work &, const AbandonFlag &>>;
    auto abandoned = std::make_shared<std::atomic_bool>(false);
    auto result = std::make_shared<Result>();
    ++Detail::detachedWorkCount();
    QThread *thread = QThread::create([work = std::move(work), result, abandoned]() mutable {
        *result = work(abandoned);
        --Detail::detachedWorkCount();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, receiver, [result, abandoned, done = std::move(done)]() {
        if (!*abandoned)
            done(*result);
    });
    QObject::connect(receiver, &QObject::destroyed, thread, [abandoned]() { *abandoned = true; });
    thread->start();
    return abandoned;
}

} // namespace RService
