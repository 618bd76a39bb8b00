// Slow steps (service calls, downloads) run on a thread pool of their own,
// off the user-interface thread, and their results come back to it. Not on
// Qt's global pool: Qt's own drawing (smooth image scaling, for one) splits
// work onto that pool and waits for it on the user-interface thread, and on
// a one- or two-core machine the global pool has only as many threads as
// cores, so a call waiting on the network there froze the window until the
// service's time-out. A result is
// handed to the object that asked only while that object lives: a dialog
// closed before its answer came never sees it. The owner of the calls
// waits for every call still running when it goes, so nothing a call uses
// (the global state) is freed under it; each call is bounded by the
// service's time-out.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <list>
#include <utility>

class CTqzBackgroundCalls : public QObject {
  Q_OBJECT

 public:
  explicit CTqzBackgroundCalls(QObject* parent = nullptr);
  // Waits for the calls still running.
  ~CTqzBackgroundCalls() override;

  // Runs `work` on the pool; `done` gets its result on this object's thread
  // when `receiver` is still there (no receiver: always). `done` may be
  // empty.
  template <typename T>
  void Run(QObject* receiver, std::function<T()> work, std::function<void(T)> done) {
    auto* watcher = new QFutureWatcher<T>(this);
    const QPointer<QObject> guard(receiver);
    const bool guarded = receiver != nullptr;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, guard, guarded, done] {
      Forget(watcher);
      if (done && (!guarded || guard != nullptr)) done(watcher->result());
      watcher->deleteLater();
      if (m_running.empty()) emit idle();
    });
    m_running.push_back(watcher);
    watcher->setFuture(QtConcurrent::run(&m_pool, std::move(work)));
  }
  // Whether a call is still running.
  bool Busy() const { return !m_running.empty(); }
  // Waits for every call still running; their results are not delivered.
  void WaitForAll();

 signals:
  // The last running call has ended (after its result was delivered).
  void idle();

 private:
  void Forget(QFutureWatcherBase* watcher) { m_running.remove(watcher); }

  // Calls wait on the network, not on the processor: every call of a
  // window (a login, a log upload, a template list, a fetch) gets a thread
  // at once instead of queueing behind a stalled one.
  static constexpr int kMaxThreads = 16;

  QThreadPool m_pool;
  std::list<QFutureWatcherBase*> m_running;
};
