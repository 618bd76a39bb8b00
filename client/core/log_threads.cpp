// The print logs: each entry is sent by a thread of its own at idle
// priority, so a slow service never holds up the next print. The threads
// are kept and joined (finished ones when the next starts, the rest when the
// state goes), so an entry is never freed while its thread still runs.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "client/core/global_info.h"

namespace {

// Tries of one log before it is kept for later.
constexpr int kLogSendAttempts = 2;

// Idle priority: the log yields to any other work of the machine, but still
// gets its turn on a machine that is never idle. That is the lowest nice
// level of the ordinary scheduler (a thread's own on Linux), not SCHED_IDLE:
// a thread of that class gets a fifth of even that share while anything
// else is ready, so on a busy machine its exchange runs out of time unsent,
// and the client's exit, which waits for it, waits minutes.
constexpr int kIdleNiceLevel = 19;

void LowerToIdlePriority() {
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kIdleNiceLevel);
}

}  // namespace

void CTqzGlobalInfo::QueuePrintLog(platform::UStringView template_id, platform::UStringView printer_name,
                                   std::int32_t total) {
  auto entry = std::make_unique<CTqzLogContext>();
  entry->m_kind = CTqzLogContext::kPrintLog;
  entry->m_owner = this;
  entry->m_data = std::make_unique<CTqzPrintLogData>();
  entry->m_data->m_templateId = platform::UString(template_id);
  entry->m_data->m_printerName = platform::UString(printer_name);
  entry->m_data->m_total = total;
  entry->m_data->m_userId = m_userId;
  entry->m_data->m_date = PrintLogDay();
  CTqzLogContext* raw = entry.get();

  std::lock_guard lock(m_pendingMutex);
  ReapFinishedThreads();
  m_pendingLogs.push_back(std::move(entry));
  if (!m_ownService) return;
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([this, raw, finished] {
    LogThreadProc(this, raw);
    finished->store(true);
  });
  m_logThreads.push_back(LogThread{std::move(thread), std::move(finished)});
}

void CTqzGlobalInfo::LogThreadProc(CTqzGlobalInfo* owner, CTqzLogContext* entry) {
  LowerToIdlePriority();
  bool sent = false;
  for (int attempt = 0; attempt < kLogSendAttempts && !sent; ++attempt)
    sent = owner->SendPrintLog(*entry->m_data);
  if (!sent) {
    owner->m_logStore.Keep(*entry->m_data);
  } else {
    // The service takes logs again: those kept before go now.
    for (const CTqzPrintLogData& kept : owner->m_logStore.TakeAll()) {
      if (!owner->SendPrintLog(kept)) owner->m_logStore.Keep(kept);
    }
  }
  std::lock_guard lock(owner->m_pendingMutex);
  auto found = std::find_if(owner->m_pendingLogs.begin(), owner->m_pendingLogs.end(),
                            [entry](const std::unique_ptr<CTqzLogContext>& e) { return e.get() == entry; });
  if (found != owner->m_pendingLogs.end()) owner->m_pendingLogs.erase(found);
}

std::size_t CTqzGlobalInfo::PendingLogCount() const {
  std::lock_guard lock(m_pendingMutex);
  return m_pendingLogs.size();
}

void CTqzGlobalInfo::ReapFinishedThreads() {
  for (auto it = m_logThreads.begin(); it != m_logThreads.end();) {
    if (it->finished->load()) {
      it->thread.join();
      it = m_logThreads.erase(it);
    } else {
      ++it;
    }
  }
}

void CTqzGlobalInfo::JoinLogThreads() {
  std::vector<LogThread> threads;
  {
    std::lock_guard lock(m_pendingMutex);
    threads.swap(m_logThreads);
  }
  for (LogThread& t : threads) t.thread.join();
}
