// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo_recording.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <string_view>

namespace kestrova::demo {

namespace {

constexpr std::uint8_t kFend = 0xC0;
constexpr std::uint8_t kFesc = 0xDB;
constexpr std::uint8_t kTfend = 0xDC;
constexpr std::uint8_t kTfesc = 0xDD;
constexpr std::uint8_t kReceiveTimeCommand = 9;
constexpr std::uint8_t kDataCommand = 0;

constexpr double kPi = std::numbers::pi;
constexpr double kDay = 86400.0;

// Bytes after the command byte of each frame kind, as the spacecraft send them: the fields,
// some padding and a CRC-32 whose last byte closes the frame.
constexpr int kBeaconFrameLength[5] = {162, 167, 112, 123, 130};
constexpr int kPayloadFrameLength = 203;
constexpr int kCrcBytes = 4;

// The first receive time of the demo: 2020-11-14 09:12:05 UTC.
constexpr double kStartTime = 1605345125.0;

// splitmix64: a small generator of our own, so the bytes do not depend on how a standard
// library implements its distributions.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  double Noise(double amplitude) { return amplitude * (2.0 * Unit() - 1.0); }
  bool Chance(double p) { return Unit() < p; }

 private:
  std::uint64_t state_;
};

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// One unescaped frame, index 0 the command byte. The writers take values and clamp them
// to what the field can hold, so a simulated value never wraps around.
class Frame {
 public:
  Frame(std::uint8_t command, int frameLength) : bytes_(static_cast<std::size_t>(frameLength) + 1) {
    bytes_[0] = command;
  }

  void U8(int at, double v) { bytes_.at(At(at)) = static_cast<std::uint8_t>(Fit(v, 0, 255)); }
  void S8(int at, double v) {
    bytes_.at(At(at)) = static_cast<std::uint8_t>(static_cast<std::int8_t>(Fit(v, -128, 127)));
  }
  void U16(int at, double v) { Put(at, static_cast<std::uint64_t>(Fit(v, 0, 65535)), 2); }
  void S16(int at, double v) {
    Put(at, static_cast<std::uint16_t>(static_cast<std::int16_t>(Fit(v, -32768, 32767))), 2);
  }
  // Temperatures sent in tenths of a degree.
  void S16Tenths(int at, double celsius) { S16(at, celsius * 10.0); }
  void U16Tenths(int at, double celsius) { U16(at, celsius * 10.0); }
  void U32(int at, double v) { Put(at, static_cast<std::uint64_t>(Fit(v, 0, 4294967295.0)), 4); }
  void S64(int at, std::int64_t v) { Put(at, static_cast<std::uint64_t>(v), 8); }
  void F32(int at, double v) { Put(at, std::bit_cast<std::uint32_t>(static_cast<float>(v)), 4); }
  void Text(int at, std::string_view text, int width) {
    for (int i = 0; i < width; ++i) {
      const auto c = i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : '\0';
      bytes_.at(At(at + i)) = static_cast<std::uint8_t>(c);
    }
  }
  // The CRC-32 of the bytes after the command byte closes the frame.
  void Seal() {
    const std::size_t end = bytes_.size() - kCrcBytes;
    Put(static_cast<int>(end), Crc32(bytes_.data() + 1, end - 1), kCrcBytes);
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  static double Fit(double v, double lo, double hi) { return std::clamp(std::round(v), lo, hi); }
  std::size_t At(int at) const { return static_cast<std::size_t>(at); }
  void Put(int at, std::uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) {
      bytes_.at(At(at + i)) = static_cast<std::uint8_t>(v & 0xFF);
      v >>= 8;
    }
  }

  std::vector<std::uint8_t> bytes_;
};

// "YYYY-MM-DD HH:MM:SS" of a count of seconds since 1970 (UTC).
std::string ReceiveTimeText(std::int64_t unixSeconds) {
  std::int64_t days = unixSeconds / 86400;
  std::int64_t rest = unixSeconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  // Days to civil date (proleptic Gregorian), after H. Hinnant's algorithm.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  const int n =
      std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld",
                    static_cast<long long>(year), static_cast<long long>(month),
                    static_cast<long long>(day), static_cast<long long>(rest / 3600),
                    static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
  return std::string(text, static_cast<std::size_t>(n));
}

// What one spacecraft is doing: its orbit, clocks, counters and equipment states.
struct Spacecraft {
  int id = 0;
  int statsIndex = 0;
  std::string swVersion;
  double orbitEpoch = 0;   // a time at which the spacecraft crossed the sub-solar point
  double orbitPeriod = 0;  // s
  double clockOffset = 0;  // on-board clock minus true time, s
  double bootTime = 0;     // time of the last on-board computer boot
  double nextReboot = 0;
  int obcBootCount = 0;
  double obcBootCause = 0;
  int epsBootCount = 0;
  int ttcBootCount = 0;
  int adcsBootCount = 0;
  int typeTurn = 0;  // index of the next beacon type in the on-board cycle
  std::uint16_t frameCounter = 0;
  std::uint16_t beaconSequence = 0;
  double lastUpdate = 0;  // time the counters below were last advanced
  double ttcTotalRxBytes = 0, ttcRxBytes = 0, ttcTotalRxCount = 0, ttcRxCount = 0;
  double ttcTotalTxBytes = 0, ttcTxBytes = 0, ttcTotalTxCount = 0, ttcTxCount = 0;
  double lastContact = 0;
  double flashUsed = 0;
  double wdtGndDeadline = 0;
  double gyroBase[3] = {};
  double tumble[3] = {};  // body rotation rates for the magnetometer picture, rad/s
  bool gpsOn = false;
  bool detumbling = false;
  int latchups = 0;
  std::uint16_t payloadSequence = 0;
};

struct Pass {
  int index = 0;
  double start = 0;  // first and last second the spacecraft is heard
  double end = 0;
};

class Recorder {
 public:
  Recorder(const RecordingOptions& options, RecordingStats& stats)
      : options_(options), stats_(stats), random_(options.seed) {
    lume_.id = kLume1;
    lume_.statsIndex = 0;
    lume_.swVersion = "v1.2.0-gcc-20190814-11:05:52";
    lume_.orbitEpoch = kStartTime - 1234.0;
    lume_.orbitPeriod = 5694.0;
    lume_.clockOffset = -1.4;
    lume_.bootTime = kStartTime - 595000.0;
    lume_.obcBootCount = 3;
    lume_.obcBootCause = 256;
    lume_.epsBootCount = 1;
    lume_.ttcBootCount = 12;
    lume_.adcsBootCount = 4;
    lume_.flashUsed = 16506880;
    lume_.gyroBase[0] = -3.81;
    lume_.gyroBase[1] = 0.29;
    lume_.gyroBase[2] = -0.6;
    lume_.detumbling = true;

    ais_.id = kAistechsat2;
    ais_.statsIndex = 1;
    ais_.swVersion = "v2.0.3-gcc-20190611-09:41:07";
    ais_.orbitEpoch = kStartTime - 3012.0;
    ais_.orbitPeriod = 5718.0;
    ais_.clockOffset = 0.4;
    ais_.bootTime = kStartTime - 1386000.0;
    ais_.obcBootCount = 41;
    ais_.obcBootCause = 4;
    ais_.epsBootCount = 12;
    ais_.ttcBootCount = 37;
    ais_.adcsBootCount = 40;
    ais_.flashUsed = 23068672;
    ais_.gyroBase[0] = 0.12;
    ais_.gyroBase[1] = -0.05;
    ais_.gyroBase[2] = 0.31;
    ais_.detumbling = false;

    for (Spacecraft* s : {&lume_, &ais_}) {
      s->nextReboot = s->bootTime + random_.Between(15, 40) * kDay;
      s->lastUpdate = kStartTime - 6000.0;
      s->lastContact = kStartTime - 5800.0;
      s->wdtGndDeadline = s->lastContact + 3 * kDay;
      s->frameCounter = static_cast<std::uint16_t>(random_.Next());
      s->beaconSequence = static_cast<std::uint16_t>(random_.Next());
      s->ttcTotalRxBytes = 812345 + random_.Between(0, 50000);
      s->ttcTotalRxCount = 14021 + random_.Between(0, 900);
      s->ttcTotalTxBytes = 93456789 + random_.Between(0, 5e6);
      s->ttcTotalTxCount = 654321 + random_.Between(0, 50000);
      s->ttcRxBytes = 5123;
      s->ttcRxCount = 97;
      s->ttcTxBytes = 1.2e6;
      s->ttcTxCount = 8765;
      for (double& w : s->tumble) w = random_.Between(-0.02, 0.02);
    }
  }

  void Run(std::vector<std::uint8_t>& out) {
    out_ = &out;
    constexpr int kDemoPasses = 4;
    double passBase = kStartTime;
    for (int pass = 0;; ++pass) {
      if (options_.beacons == 0 && pass == kDemoPasses) break;
      if (options_.beacons != 0 && Done()) break;
      // The two orbits are close: both spacecraft rise over the station within minutes.
      Pass lume{pass, passBase, 0};
      lume.end = lume.start + random_.Between(540, 690);
      Pass ais{pass, passBase + random_.Between(60, 240), 0};
      ais.end = ais.start + random_.Between(540, 690);
      StartPass(lume_, lume);
      StartPass(ais_, ais);
      RunPass(lume, ais);
      passBase += 5800.0 + random_.Noise(150);
    }
  }

 private:
  enum class Kind { kBeacon, kPayload };
  struct Event {
    double time;
    Kind kind;
    Spacecraft* spacecraft;
    int type;
    double progress;  // 0..1 through the pass, for the link budget
  };

  bool Done() const {
    std::uint64_t n = 0;
    for (const std::uint64_t c : stats_.beacons) n += c;
    return n >= options_.beacons;
  }

  void StartPass(Spacecraft& s, const Pass& pass) {
    if (pass.start > s.nextReboot) {
      s.bootTime = s.nextReboot;
      s.nextReboot = s.bootTime + random_.Between(15, 40) * kDay;
      ++s.obcBootCount;
      ++s.ttcBootCount;
      ++s.adcsBootCount;
      s.ttcRxBytes = s.ttcRxCount = s.ttcTxBytes = s.ttcTxCount = 0;
    }
    // The station's first command of the pass feeds the ground watchdog.
    s.lastContact = pass.start + random_.Between(5, 40);
    s.wdtGndDeadline = s.lastContact + 3 * kDay;
    s.gpsOn = s.id == kAistechsat2 && pass.index % 2 == 0;
    if (random_.Chance(0.05)) ++s.latchups;
  }

  void RunPass(const Pass& lume, const Pass& ais) {
    std::vector<Event> events;
    for (const auto& [s, pass] : {std::pair{&lume_, lume}, std::pair{&ais_, ais}}) {
      for (double t = pass.start; t <= pass.end; t += random_.Between(10, 20)) {
        const int type = options_.onlyType != 0 ? options_.onlyType : 1 + s->typeTurn;
        s->typeTurn = (s->typeTurn + 1) % 5;
        // Now and then a frame is not received.
        if (random_.Chance(0.07)) continue;
        const double progress = (t - pass.start) / (pass.end - pass.start);
        events.push_back({t, Kind::kBeacon, s, type, progress});
        if (options_.payloadFrames && s->id == kAistechsat2 && random_.Chance(0.4)) {
          events.push_back({t + random_.Between(2, 6), Kind::kPayload, s, 0, progress});
        }
      }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.time < b.time; });
    for (const Event& e : events) {
      if (options_.beacons != 0 && Done()) return;
      if (options_.receiveTimes) WriteReceiveTime(e.time);
      if (e.kind == Kind::kBeacon) {
        WriteBeacon(*e.spacecraft, e.type, e.time, e.progress);
      } else {
        WritePayload(*e.spacecraft, e.time);
      }
    }
  }

  // ---- the physical picture ----

  static double Phase(const Spacecraft& s, double t) {
    return 2 * kPi * std::fmod(t - s.orbitEpoch, s.orbitPeriod) / s.orbitPeriod;
  }
  // 1 in full sunlight, 0 in eclipse, with a short ramp in between.
  static double Sun(const Spacecraft& s, double t) {
    return std::clamp((std::cos(Phase(s, t)) + 0.6) / 0.25, 0.0, 1.0);
  }
  // A temperature that follows the sunlight with some lag.
  static double Thermal(const Spacecraft& s, double t, double mean, double amplitude, double lag) {
    return mean + amplitude * std::cos(Phase(s, t) - lag);
  }
  // The geomagnetic field seen in the tumbling body frame.
  static void MagneticField(const Spacecraft& s, double t, double scale, double out[3]) {
    const double phase = Phase(s, t);
    const double strength = scale * (1.0 + 0.35 * std::cos(2 * phase));
    const double a = 2 * phase + s.tumble[2] * (t - s.orbitEpoch);
    const double b = 0.7 + s.tumble[0] * (t - s.orbitEpoch);
    out[0] = strength * std::cos(a);
    out[1] = strength * std::sin(a) * std::cos(b);
    out[2] = strength * std::sin(a) * std::sin(b);
  }
  double Gyro(const Spacecraft& s, double t, int axis) {
    return s.gyroBase[axis] + 0.05 * std::sin(t / 300.0 + axis) + random_.Noise(0.01);
  }

  // Radio counters run on between beacons: a beacon every few seconds, commands from the
  // station during passes.
  void AdvanceCounters(Spacecraft& s, double t, bool heard) {
    const double dt = std::max(0.0, t - s.lastUpdate);
    s.lastUpdate = t;
    const double sent = std::floor(dt / 4.0);
    for (double* c : {&s.ttcTotalTxCount, &s.ttcTxCount}) *c += sent;
    for (double* c : {&s.ttcTotalTxBytes, &s.ttcTxBytes}) *c += sent * 142;
    if (heard && random_.Chance(0.3)) {
      const double bytes = std::round(random_.Between(24, 64));
      for (double* c : {&s.ttcTotalRxBytes, &s.ttcRxBytes}) *c += bytes;
      for (double* c : {&s.ttcTotalRxCount, &s.ttcRxCount}) *c += 1;
      s.lastContact = t;
      s.wdtGndDeadline = t + 3 * kDay;
    }
    s.flashUsed += dt * 2.1;
    if (s.flashUsed > 60e6) s.flashUsed = 16.5e6;  // logs rotated
  }

  // ---- frames ----

  void WriteFrame(const std::vector<std::uint8_t>& frame) {
    std::vector<std::uint8_t>& out = *out_;
    out.push_back(kFend);
    for (const std::uint8_t b : frame) {
      if (b == kFend || b == kFesc) {
        out.push_back(kFesc);
        out.push_back(b == kFend ? kTfend : kTfesc);
        ++stats_.escapedBytes;
      } else {
        out.push_back(b);
      }
    }
    out.push_back(kFend);
    ++stats_.frames;
  }

  void WriteReceiveTime(double t) {
    const auto seconds = static_cast<std::int64_t>(std::floor(t));
    const std::string text = ReceiveTimeText(seconds);
    std::vector<std::uint8_t> frame(text.size() + 1);
    frame[0] = kReceiveTimeCommand;
    std::copy(text.begin(), text.end(), frame.begin() + 1);
    WriteFrame(frame);
    ++stats_.receiveTimeFrames;
    if (stats_.frames == 1) stats_.firstUnixTime = seconds;
    stats_.lastUnixTime = seconds;
  }

  void WriteHeader(Frame& f, Spacecraft& s, int type, double obcTime, int frameLength) {
    // Link-layer header: addresses and a frame counter.
    f.U8(1, 0x82);
    f.U8(2, 0xF3);
    f.U8(3, 0x9D);
    f.U8(4, 0x00);
    f.U16(5, (s.id << 4) | 0x1);  // the identifier sits in bits 13..4
    f.U16(7, s.frameCounter++);
    f.U8(9, 0x0E);
    f.U8(10, 0x08);
    f.U8(11, 0x01);
    f.U8(12, 0xFF);
    f.U8(13, 0xFF);
    f.U8(14, 0x00);
    f.U8(15, frameLength - 22);  // bytes from offset 23 on
    f.U8(16, 0x10);
    // Beacon header.
    f.U8(17, 3);
    f.U8(18, 25);
    f.U16(19, s.beaconSequence++);
    f.U16(21, 1000);
    const double day = std::floor(obcTime / kDay);
    f.U16(23, day);
    f.U32(25, std::floor((obcTime - day * kDay) * 1000.0));
    f.U8(29, 0);
    f.U8(30, type);
  }

  void WriteBeacon(Spacecraft& s, int type, double t, double progress) {
    AdvanceCounters(s, t, true);
    // The beacon was made a moment before it was heard, by the on-board clock.
    const double obcTime = t - random_.Between(0.3, 1.2) + s.clockOffset;
    const int frameLength = kBeaconFrameLength[type - 1];
    Frame f(kDataCommand, frameLength);
    WriteHeader(f, s, type, obcTime, frameLength);
    switch (type) {
      case 1:
        FillObc(f, s, t, obcTime);
        break;
      case 2:
        FillEps(f, s, t);
        break;
      case 3:
        FillTtc(f, s, t, progress);
        break;
      case 4:
        FillAdcs(f, s, t);
        break;
      default:
        FillTemperatures(f, s, t);
        break;
    }
    f.Seal();
    WriteFrame(f.Bytes());
    ++stats_.beacons[static_cast<std::size_t>(type - 1)];
    ++stats_.beaconsBySpacecraft[static_cast<std::size_t>(s.statsIndex)];
  }

  double ObcTemperature(const Spacecraft& s, double t, int which) {
    return Thermal(s, t, 15.0 + which * 0.6, 4.5, 0.9 + which * 0.2) + random_.Noise(0.15);
  }
  double EpsTemperature(const Spacecraft& s, double t, int which) {
    return Thermal(s, t, 11.0 - which * 0.5, 3.0, 1.2) + random_.Noise(0.4);
  }

  void FillObc(Frame& f, Spacecraft& s, double t, double obcTime) {
    const double uptime = std::floor(obcTime - s.bootTime);
    f.U32(31, s.obcBootCause);
    f.U16(35, s.obcBootCount);
    f.U32(37, std::floor(obcTime));
    f.U16(41, 0);
    f.U8(43, 1);
    // The RAM image number takes one byte; the temperature follows at once.
    f.U8(44, s.id == kAistechsat2 ? 1 : 0);
    f.S16Tenths(45, ObcTemperature(s, t, 0));
    f.S16Tenths(47, ObcTemperature(s, t, 1));
    f.U32(49, std::fmod(uptime * 1000.0, 4294967296.0));
    double field[3];
    MagneticField(s, t, 520.0, field);
    for (int i = 0; i < 3; ++i) f.F32(53 + 4 * i, field[i] + random_.Noise(4));
    f.U32(65, 11419493 - std::fmod(uptime, 86400.0) * 0.8 + random_.Noise(2048));
    f.U32(69, 2041 + random_.Noise(3));
    f.U32(73, uptime);
    for (int i = 0; i < 3; ++i) f.F32(77 + 4 * i, Gyro(s, t, i));
    f.F32(89, Thermal(s, t, 15.7, 3.5, 1.0) + random_.Noise(0.05));
    constexpr std::int64_t kFlashTotal = 65011712;
    const auto used = static_cast<std::int64_t>(s.flashUsed) / 4096 * 4096;
    f.S64(93, kFlashTotal);
    f.S64(101, used);
    f.S64(109, kFlashTotal - used);
    f.U8(117, 0);
    f.U8(118, 0);
    f.U8(119, 1);
    f.U8(120, 2);
    f.Text(121, s.swVersion, 32);
    const bool connected = s.id == kAistechsat2;
    f.U8(153, connected ? 1 : 0);
    f.U8(154, connected && random_.Chance(0.5) ? 1 : 0);
  }

  void FillEps(Frame& f, Spacecraft& s, double t) {
    const double sun = Sun(s, t);
    // Output switch deltas stay 0 unless an output was switched by a timer.
    for (int i = 0; i < 16; ++i) f.U16(31 + 2 * i, 0);
    f.U8(63, 5);
    f.U8(64, 5 - (random_.Chance(0.1) ? 1 : 0));
    f.U8(65, 7);
    const double sunCurrent = sun * (610 + 40 * std::sin(t / 700.0)) + random_.Noise(6);
    f.U16(66, sunCurrent);
    // The three panels share the light by attitude.
    const double a = Phase(s, t) * 3 + t / 900.0;
    const double w0 = 0.2 + 0.15 * std::cos(a), w1 = 0.55 + 0.2 * std::sin(a);
    f.U16(68, sunCurrent * w0);
    f.U16(70, sunCurrent * w1);
    f.U16(72, sunCurrent * (1 - w0 - w1));
    const bool payloadOn = s.id == kAistechsat2;
    f.U16(74, 61 + random_.Noise(3));
    f.U16(76, 63 + random_.Noise(3));
    f.U16(78, s.gpsOn ? 95 + random_.Noise(4) : 0);
    f.U16(80, payloadOn ? 520 + random_.Noise(30) : 0);
    f.U16(82, 1);
    f.U16(84, 0);
    f.U16(86, 300 + (payloadOn ? 90 : 0) + random_.Noise(12));
    for (int i = 0; i < 6; ++i) f.U16(88 + 2 * i, EpsTemperature(s, t, i));
    const double battery = 8050 + 230 * std::sin(Phase(s, t) - 0.6) + random_.Noise(6);
    f.U8(100, battery < 7700 ? 3 : 4);
    f.U8(101, 1);
    f.U32(102, s.epsBootCount);
    for (int i = 0; i < 6; ++i) f.U16(106 + 2 * i, i == 2 ? s.latchups : 0);
    f.U32(118, 0);
    f.U32(122, 0);
    f.U32(126, s.id == kAistechsat2 ? 2 : 0);
    f.U32(130, 0);
    const int outputs[8] = {1, 1, s.gpsOn ? 1 : 0, payloadOn ? 1 : 0, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i) f.U8(134 + i, outputs[i]);
    f.U32(142, std::floor(s.wdtGndDeadline - t));
    f.U32(146, 0);
    f.U16(150, battery);
    for (int i = 0; i < 3; ++i) {
      f.U16(152 + 2 * i, sun > 0 ? 4700 + 500 * sun + random_.Noise(25) : 120 + random_.Noise(20));
    }
    f.U8(158, 5);
    f.U8(159, 5);
  }

  void FillTtc(Frame& f, Spacecraft& s, double t, double progress) {
    const int attempts[4] = {17, 13, 8, 14};
    for (int i = 0; i < 4; ++i) {
      const int at = 31 + 5 * i;
      f.U8(at, i == 1 ? 1 : 0);
      f.U8(at + 1, i == 1 ? 0xA0 : 0x9F);
      f.U8(at + 2, 1);
      f.U16(at + 3, attempts[i]);
    }
    const double board = Thermal(s, t, 17.0, 4.0, 1.1) + random_.Noise(0.2);
    f.S16Tenths(51, board);
    // Doppler left over after the station's correction, and the signal over the pass.
    f.S16(53, 2600 * std::cos(kPi * progress) + random_.Noise(60));
    f.S16(55, -118 + 26 * std::sin(kPi * progress) + random_.Noise(2));
    f.U32(57, s.ttcTotalRxBytes);
    f.U32(61, s.ttcRxBytes);
    f.U32(65, s.ttcTotalRxCount);
    f.U32(69, s.ttcRxCount);
    f.U32(73, s.ttcTotalTxBytes);
    f.U32(77, s.ttcTxBytes);
    f.U32(81, s.ttcTotalTxCount);
    f.U32(85, s.ttcTxCount);
    f.S16Tenths(89, board + 2.3 + random_.Noise(0.2));
    f.U32(91, 1);
    f.S16(95, -112 + random_.Noise(2));
    f.U8(97, s.id == kAistechsat2 ? 1 : 0);
    f.U16(98, s.ttcBootCount);
    f.U32(100, std::floor(s.lastContact));
    f.U8(104, 4 + 8 * std::sin(kPi * progress) + random_.Noise(1));
  }

  void FillAdcs(Frame& f, Spacecraft& s, double t) {
    double field[3];
    MagneticField(s, t, 260.0, field);
    f.U8(31, 1);
    for (int i = 0; i < 3; ++i) f.F32(32 + 4 * i, field[i] + random_.Noise(2));
    // Position and velocity deviations from the propagated orbit, while the GPS is on.
    for (int i = 0; i < 3; ++i) {
      f.F32(44 + 4 * i, s.gpsOn ? 1.5 * std::sin(t / 500.0 + i) + random_.Noise(0.2) : 0.0);
      f.F32(56 + 4 * i, s.gpsOn ? 0.02 * std::cos(t / 500.0 + i) + random_.Noise(0.004) : 0.0);
    }
    f.U8(68, s.gpsOn ? 1 : 0);
    f.U8(69, 1);
    for (int i = 0; i < 3; ++i) f.F32(70 + 4 * i, Gyro(s, t, i) * 0.0174533);  // rad/s
    for (int i = 0; i < 3; ++i) f.F32(82 + 4 * i, field[i] * 0.1 + random_.Noise(0.5));
    f.U8(94, 1);
    f.S8(95, 1);
    f.S8(96, s.detumbling ? 1 : 2);
    f.S8(97, 3);
    f.S8(98, s.gpsOn ? 2 : -1);  // -1: no ephemeris source
    f.U8(99, s.detumbling ? 1 : 0);
    f.U32(100, 1);
    f.U16(104, s.adcsBootCount);
    f.U16(106, 3);
    f.U16(108, 3);
    f.U16(110, s.detumbling ? 80 + 40 * std::sin(t / 60.0) + random_.Noise(5) : 0);
    f.U16(112, s.gpsOn ? 92 + random_.Noise(3) : 0);
    f.U16(114, s.detumbling ? 0 : 45 + random_.Noise(5));
  }

  void FillTemperatures(Frame& f, Spacecraft& s, double t) {
    // Sun sensors X+, X-, Y+, Y-, Z+ face different ways and warm up in turn.
    for (int i = 0; i < 5; ++i) {
      f.F32(31 + 4 * i, Thermal(s, t, 8.0 + i, 14.0, 0.8 * i) + random_.Noise(0.1));
    }
    f.F32(51, 0.0);
    f.F32(55, Thermal(s, t, 12.0, 6.0, 1.3) + random_.Noise(0.1));
    for (int i = 0; i < 5; ++i) {
      f.F32(59 + 4 * i, Thermal(s, t, 9.0 + i, 12.0, 0.8 * i + 0.2) + random_.Noise(0.1));
    }
    for (int i = 0; i < 3; ++i) f.F32(79 + 4 * i, 0.0);
    f.F32(91, Thermal(s, t, 15.7, 3.5, 1.0) + random_.Noise(0.05));
    f.U16Tenths(95, Thermal(s, t, 18.0, 3.0, 1.0) + random_.Noise(0.1));
    f.U16Tenths(97, Thermal(s, t, 18.6, 3.0, 1.1) + random_.Noise(0.1));
    for (int i = 0; i < 6; ++i) f.U16(99 + 2 * i, EpsTemperature(s, t, i));
    f.U16Tenths(111, ObcTemperature(s, t, 0));
    f.U16Tenths(113, ObcTemperature(s, t, 1));
    f.F32(115, Thermal(s, t, 15.7, 3.5, 1.0) + random_.Noise(0.05));
    const double board = Thermal(s, t, 17.0, 4.0, 1.1) + random_.Noise(0.2);
    f.U16Tenths(119, board);
    f.U16Tenths(121, board + 2.3);
  }

  // AISTECHSAT-2 relays aircraft position reports (ADS-B) as text.
  void WritePayload(Spacecraft& s, double t) {
    struct Flight {
      const char* icao;
      const char* callsign;
      double lat, lon, heading, speed, altitude;
    };
    static constexpr Flight kFlights[] = {
        {"4CA2B6", "RYR81KC", 41.31, 2.08, 213, 452, 37000},
        {"3C6586", "DLH4YA", 43.62, 1.37, 158, 468, 36000},
        {"3944EF", "AFR1148", 42.70, 2.90, 196, 441, 35000},
        {"4951C3", "TAP447", 40.10, -3.50, 232, 455, 39000},
        {"406B90", "EZY85QN", 44.85, -0.55, 171, 430, 34000},
        {"34520C", "VLG6113", 41.95, 3.20, 44, 420, 32000},
        {"440C28", "EJU19GF", 39.55, 2.73, 12, 415, 28000},
    };
    std::string text;
    const std::size_t first = static_cast<std::size_t>(s.payloadSequence) % std::size(kFlights);
    for (std::size_t k = 0; k < 4; ++k) {
      const Flight& fl = kFlights[(first + k) % std::size(kFlights)];
      // Each flight shuttles along its route, two hours a leg.
      const double leg = std::fmod(t, 7200.0) / 3600.0;
      const double hours = leg < 1.0 ? leg : 2.0 - leg;
      const double nm = fl.speed * hours;
      const double lat = fl.lat + nm / 60.0 * std::cos(fl.heading * kPi / 180);
      const double lon =
          fl.lon + nm / 60.0 * std::sin(fl.heading * kPi / 180) / std::cos(fl.lat * kPi / 180);
      char record[96];
      const int n = std::snprintf(record, sizeof record, "%s,%s,%.0f,%+07.3f,%+08.3f,%.0f,%.0f;",
                                  fl.icao, fl.callsign, fl.altitude, lat, lon,
                                  fl.speed + random_.Noise(4), fl.heading);
      text.append(record, static_cast<std::size_t>(n));
    }
    Frame f(kDataCommand, kPayloadFrameLength);
    f.U8(1, 3);
    f.U8(2, 137);
    f.U8(3, 168);
    f.U16(4, s.payloadSequence++);
    constexpr int kTextStart = 6;
    constexpr int kTextWidth = kPayloadFrameLength + 1 - kCrcBytes - kTextStart;
    text.resize(kTextWidth, ' ');
    f.Text(kTextStart, text, kTextWidth);
    f.Seal();
    WriteFrame(f.Bytes());
    ++stats_.payloadFrames;
  }

  const RecordingOptions& options_;
  RecordingStats& stats_;
  Random random_;
  Spacecraft lume_;
  Spacecraft ais_;
  std::vector<std::uint8_t>* out_ = nullptr;
};

}  // namespace

std::vector<std::uint8_t> MakeRecording(const RecordingOptions& options, RecordingStats* stats) {
  RecordingStats local;
  RecordingStats& s = stats ? *stats : local;
  s = RecordingStats{};
  std::vector<std::uint8_t> out;
  if (options.beacons != 0) out.reserve(options.beacons * 200);
  Recorder recorder(options, s);
  recorder.Run(out);
  return out;
}

namespace {

// The frames of a KISS image, unescaped, command byte first.
std::vector<std::vector<std::uint8_t>> SplitKiss(const std::vector<std::uint8_t>& kiss) {
  std::vector<std::vector<std::uint8_t>> frames;
  std::vector<std::uint8_t> frame;
  bool escaped = false;
  for (const std::uint8_t b : kiss) {
    if (b == 0xC0) {
      if (!frame.empty()) frames.push_back(std::move(frame));
      frame.clear();
    } else if (escaped) {
      frame.push_back(b == 0xDC ? 0xC0 : b == 0xDD ? 0xDB : b);
      escaped = false;
    } else if (b == 0xDB) {
      escaped = true;
    } else {
      frame.push_back(b);
    }
  }
  return frames;
}

}  // namespace

std::string MakeSatnogsExport(const std::vector<std::uint8_t>& recording) {
  struct Line {
    std::string time;
    std::string text;
  };
  std::vector<Line> lines;
  std::string time;
  std::size_t heard = 0;
  for (const std::vector<std::uint8_t>& frame : SplitKiss(recording)) {
    if (frame[0] == 9) {
      time.assign(frame.begin() + 1, frame.end());
      continue;
    }
    if (time.size() != 19 || frame.size() < 2) continue;
    std::string hex;
    for (std::size_t i = 1; i < frame.size(); ++i) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02X", frame[i]);
      hex += digits;
    }
    lines.push_back({time, time + "|" + hex + "||PARTNER: station-1"});
    if (heard++ % 3 == 0) {
      // A second station hears it a second later: 59 seconds at most, so no carry.
      std::string later = time;
      const int second = (later[17] - '0') * 10 + (later[18] - '0');
      if (second < 59) {
        later[17] = static_cast<char>('0' + (second + 1) / 10);
        later[18] = static_cast<char>('0' + (second + 1) % 10);
        lines.push_back({later, later + "|" + hex + "||SONIKS: station-2"});
      }
    }
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.time > b.time; });
  // Two lines cut short: an odd count of hex digits, and no hex at all.
  if (lines.size() > 300) {
    lines[120].text = lines[120].time + "|82F39D0000114B000E0801F";
    lines[300].text = lines[300].time + "|";
  }
  std::string out;
  for (const Line& line : lines) out += line.text + "\n";
  return out;
}

}  // namespace kestrova::demo
