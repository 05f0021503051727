// SPDX-License-Identifier: GPL-3.0-or-later
// The window in a live session under load, offscreen: a KISS server in a thread of its own
// pushes type-1 beacons at a steady rate (1000 a second for 30 s unless told otherwise),
// each carrying the moment it was sent. Measured: how long the event loop goes without
// running (a 5 ms timer's lateness), the time from a beacon's sending to its value on the
// panel, and resident memory along the way.
//
//   build/bench/bench/kestrova_live_bench [BEACONS_PER_SECOND] [SECONDS]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "commands/live_command.h"
#include "kiss/kiss_writer.h"
#include "panel/parameter_panel.h"

namespace {

using namespace kestrova;

using Clock = std::chrono::steady_clock;

constexpr int kFreeMemory = 12;        // parameter 12, a u32 at offset 65: the send time
constexpr int kFreeMemoryOffset = 65;  // microseconds since the benchmark began

const Clock::time_point kStart = Clock::now();

std::uint32_t MicrosecondsSinceStart() {
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - kStart).count());
}

// A type-1 beacon of LUME-1 whose Free Memory field holds `stamp`.
std::string BeaconFrame(std::uint32_t stamp) {
  std::vector<std::uint8_t> frame(201, 0);
  frame[5] = 0x04;  // spacecraft 65 in bits 13-4 of the word at 5-6
  frame[6] = 0x10;
  frame[17] = 3;
  frame[18] = 25;
  frame[30] = 1;
  for (int i = 0; i < 4; ++i) {
    frame[kFreeMemoryOffset + i] = static_cast<std::uint8_t>(stamp >> (8 * (3 - i)));
  }
  std::string out;
  AppendReceiveTimeFrame(out, "2026-12-13 10:00:00");
  AppendKissFrame(out, frame);
  return out;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    long value = 0;
    if (key == "VmRSS:" && status >> value) return value;
    status.ignore(1 << 20, '\n');
  }
  return -1;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const int rate = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 30;
  QApplication app(argc, argv);

  // The server: one listening socket, one client, `rate` beacons a second.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("server");
    return 1;
  }
  const std::uint16_t port = ntohs(address.sin_port);
  std::atomic<long> sent{0};
  std::thread server([&] {
    const int client = ::accept(listener, nullptr, nullptr);
    const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
    auto next = Clock::now();
    const auto end = next + std::chrono::seconds(seconds);
    while (next < end) {
      std::this_thread::sleep_until(next);
      const std::string frame = BeaconFrame(MicrosecondsSinceStart());
      if (::send(client, frame.data(), frame.size(), MSG_NOSIGNAL) < 0) break;
      ++sent;
      next += period;
    }
    ::close(client);
  });

  QTemporaryDir folder;
  kestrova::MainWindow window(kestrova::ReadStartupSettings(folder.path()));
  window.show();
  auto* panel = window.findChild<kestrova::ParameterPanel*>();
  panel->Selector(kFreeMemory)->click();

  // The panel's latency: each time the value box changes, the beacon it shows was sent at
  // the moment it holds.
  std::vector<double> latenciesMs;
  QObject::connect(panel->ValueBox(kFreeMemory), &QLineEdit::textChanged, [&](const QString& t) {
    bool ok = false;
    const double sentUs = t.toDouble(&ok);
    if (ok && sentUs > 0) {
      latenciesMs.push_back((MicrosecondsSinceStart() - sentUs) / 1000.0);
    }
  });

  kestrova::LiveCommand* live = window.Live();

  // The event loop's stalls: how late a 5 ms timer fires.
  constexpr int kTickMs = 5;
  std::vector<double> stallsMs;
  QElapsedTimer sinceTick;
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!live->Active()) return;  // the session's time only, not the start and the end
    if (sinceTick.isValid()) {
      stallsMs.push_back(std::max(0.0, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6 - kTickMs));
    }
    sinceTick.start();
  });
  tick.start(kTickMs);

  // Resident memory every 10 s: it grows with the frame log until the view's cap, then stays.
  std::vector<long> residentKb;
  QTimer memory;
  QObject::connect(&memory, &QTimer::timeout, [&] { residentKb.push_back(ResidentKb()); });
  memory.start(10000);
  QObject::connect(live, &kestrova::LiveCommand::Ended, &app, &QApplication::quit);
  // Without reconnecting is not what the window does; it ends when told to, so stop it a
  // little after the server has sent its last beacon.
  QTimer::singleShot((seconds + 1) * 1000, live, &kestrova::LiveCommand::Disconnect);
  live->ConnectTo({{"127.0.0.1", port}, {}});
  QApplication::exec();
  server.join();
  ::close(listener);
  const long residentAtEnd = ResidentKb();

  std::printf("beacons sent %ld, stored count %lld, at %d/s for %d s\n", sent.load(),
              static_cast<long long>(window.State().Store(1).Count()), rate, seconds);
  std::printf("event-loop stall (ms): median %.2f, p99 %.2f, max %.2f over %zu ticks\n",
              Percentile(stallsMs, 0.5), Percentile(stallsMs, 0.99),
              stallsMs.empty() ? 0.0 : *std::max_element(stallsMs.begin(), stallsMs.end()),
              stallsMs.size());
  std::printf("sent -> panel (ms): median %.2f, p90 %.2f, max %.2f over %zu panel updates\n",
              Percentile(latenciesMs, 0.5), Percentile(latenciesMs, 0.9),
              latenciesMs.empty() ? 0.0 : *std::max_element(latenciesMs.begin(), latenciesMs.end()),
              latenciesMs.size());
  std::printf("resident memory (MB), every 10 s:");
  for (const long kb : residentKb) std::printf(" %.1f", static_cast<double>(kb) / 1024.0);
  std::printf("; at the end %.1f\n", static_cast<double>(residentAtEnd) / 1024.0);
  return 0;
}
