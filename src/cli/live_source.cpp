// SPDX-License-Identifier: GPL-3.0-or-later
#include "live_source.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QSocketNotifier>
#include <array>
#include <memory>
#include <optional>

#include "live_session.h"

namespace kestrova {

namespace {

// SIGINT and SIGTERM reach the event loop through a pipe: a handler may only write() it.
int signalPipe[2] = {-1, -1};

extern "C" void OnStopSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// Installs the handlers for as long as it lives and restores the earlier ones.
class StopSignals {
 public:
  StopSignals() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &oldInt_);
    ::sigaction(SIGTERM, &action, &oldTerm_);
    installed_ = true;
  }
  ~StopSignals() {
    if (!installed_) return;
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  int ReadEnd() const { return installed_ ? signalPipe[0] : -1; }

 private:
  bool installed_ = false;
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// kestrova-cli runs without Qt until a live source needs an event loop.
QCoreApplication* EnsureApplication(std::optional<QCoreApplication>& own) {
  if (QCoreApplication::instance()) return QCoreApplication::instance();
  static int argc = 1;
  static char name[] = "kestrova-cli";
  static char* argv[] = {name, nullptr};
  own.emplace(argc, argv);
  return &*own;
}

}  // namespace

LiveOutcome ReadLive(const LiveRun& run, DecoderState& state, ReaderSink& sink,
                     BeaconTarget target) {
  LiveOutcome outcome;
  std::optional<QCoreApplication> ownApplication;
  QCoreApplication* app = EnsureApplication(ownApplication);
  const QString host = QString::fromStdString(run.source.host);

  // A name that cannot be found is a mistake to tell now, not a reason to wait and retry.
  if (QHostAddress(host).isNull()) {
    const QHostInfo info = QHostInfo::fromName(host);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
      outcome.ok = false;
      outcome.error = "host not found";
      return outcome;
    }
  }

  StopSignals stopSignals;
  LiveSession session(state, &sink, target);
  LiveOptions options;
  options.reconnect = run.reconnect;
  if (run.kissOut) options.recordPath = QString::fromStdString(*run.kissOut);

  std::unique_ptr<QSocketNotifier> stopNotifier;
  if (stopSignals.ReadEnd() >= 0) {
    stopNotifier = std::make_unique<QSocketNotifier>(stopSignals.ReadEnd(), QSocketNotifier::Read);
    QObject::connect(stopNotifier.get(), &QSocketNotifier::activated, &session, [&] {
      std::array<char, 16> drain{};
      ssize_t n = 0;
      do {  // empties the pipe, so the notifier does not fire again for the same signal
        n = ::read(stopSignals.ReadEnd(), drain.data(), drain.size());
      } while (n > 0);
      session.Stop();
    });
  }
  QObject::connect(&session, &LiveSession::framesRead, &session, [&] {
    if (run.onFrames) run.onFrames();
    if (run.stopNow && run.stopNow()) session.Stop();
  });
  QObject::connect(&session, &LiveSession::recordingFailed, &session,
                   [&](const QString& message) { outcome.error = message.toStdString(); });
  QObject::connect(&session, &LiveSession::ended, app, &QCoreApplication::quit,
                   Qt::QueuedConnection);

  if (!session.Start(host, run.source.port, options)) {
    outcome.ok = false;
    outcome.error = session.Status().reason;
    return outcome;
  }
  QCoreApplication::exec();

  outcome.counts = session.ReaderCounts();
  outcome.counters = session.Counters();
  if (session.State() == LiveState::kFailed) {
    outcome.ok = false;
    outcome.error = session.Status().reason;
  }
  return outcome;
}

}  // namespace kestrova
