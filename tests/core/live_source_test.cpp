// SPDX-License-Identifier: GPL-3.0-or-later
// Live sources on the command line ("tcp://HOST:PORT"), the status line of a live session
// and its reconnect delays.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "stream/live_status.h"
#include "stream/tcp_source.h"

namespace kestrova {
namespace {

TEST(TcpSource, Parses) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: an error is expected
    std::uint16_t port;
    const char* error;  // a part of the message
  };
  const Case cases[] = {
      {"tcp://127.0.0.1:8100", "127.0.0.1", 8100, ""},
      {"tcp://localhost:8001", "localhost", 8001, ""},
      {"TCP://Station-1.example.org:1", "Station-1.example.org", 1, ""},
      {"tcp://localhost.:65535", "localhost.", 65535, ""},
      {"tcp://[::1]:8100", "::1", 8100, ""},
      {"tcp://[fe80::1%eth0]:8001", "fe80::1%eth0", 8001, ""},
      {"tcp://[2001:db8:0:0:0:0:2:1]:8100", "2001:db8:0:0:0:0:2:1", 8100, ""},
      {"tcp://[::ffff:192.0.2.1]:8100", "::ffff:192.0.2.1", 8100, ""},
      {"tcp://[::]:8100", "::", 8100, ""},
      {"tcp://10.0.0.2", "10.0.0.2", kDefaultKissPort, ""},
      {"tcp://[::1]", "::1", kDefaultKissPort, ""},
      {"tcp://host:08001", "host", 8001, ""},
      // Errors.
      {"", nullptr, 0, "starts with tcp://"},
      {"udp://127.0.0.1:8100", nullptr, 0, "starts with tcp://"},
      {"127.0.0.1:8100", nullptr, 0, "starts with tcp://"},
      {"tcp://", nullptr, 0, "no host"},
      {"tcp://:8100", nullptr, 0, "no host"},
      {"tcp://host:", nullptr, 0, "port must be a number from 1 to 65535, not ''"},
      {"tcp://host:0", nullptr, 0, "from 1 to 65535"},
      {"tcp://host:65536", nullptr, 0, "from 1 to 65535"},
      {"tcp://host:99999999999999999999", nullptr, 0, "from 1 to 65535"},
      {"tcp://host:-1", nullptr, 0, "from 1 to 65535"},
      {"tcp://host:+1", nullptr, 0, "from 1 to 65535"},
      {"tcp://host:80x", nullptr, 0, "not '80x'"},
      {"tcp://host:8100/", nullptr, 0, "not '8100/'"},
      {"tcp://host: 8100", nullptr, 0, "from 1 to 65535"},
      {"tcp://::1:8100", nullptr, 0, "in brackets"},
      {"tcp://fe80::1", nullptr, 0, "in brackets"},
      {"tcp://[::1:8100", nullptr, 0, "no ']'"},
      {"tcp://[::1]8100", nullptr, 0, "unexpected '8100'"},
      {"tcp://[]:8100", nullptr, 0, "not an IPv6 address"},
      {"tcp://[1:::2]:8100", nullptr, 0, "not an IPv6 address"},
      {"tcp://[1:2:3:4:5:6:7:8:9]:8100", nullptr, 0, "not an IPv6 address"},
      {"tcp://[1:2:3:4:5:6:7]:8100", nullptr, 0, "not an IPv6 address"},
      {"tcp://[12345::1]:8100", nullptr, 0, "not an IPv6 address"},
      {"tcp://[localhost]:8100", nullptr, 0, "not an IPv6 address"},
      {"tcp://256.1.1.1:8100", nullptr, 0, "not a host name or IPv4 address"},
      {"tcp://127.1:8100", nullptr, 0, "not a host name or IPv4 address"},
      {"tcp://010.0.0.1:8100", nullptr, 0, "not a host name or IPv4 address"},
      {"tcp://1.2.3.4.5:8100", nullptr, 0, "not a host name or IPv4 address"},
      {"tcp://user@host:8100", nullptr, 0, "not a host name"},
      {"tcp://-host:8100", nullptr, 0, "not a host name"},
      {"tcp://a..b:8100", nullptr, 0, "not a host name"},
      {"tcp://host name:8100", nullptr, 0, "not a host name"},
      {"tcp://h\xC3\xA9:8100", nullptr, 0, "not a host name"},
      {"tcp://host;rm:8100", nullptr, 0, "not a host name"},
      {"tcp://example.123:8100", nullptr, 0, "not a host name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const TcpSourceResult r = ParseTcpSource(c.text);
    if (c.host) {
      ASSERT_TRUE(r.source.has_value()) << r.error;
      EXPECT_EQ(r.source->host, c.host);
      EXPECT_EQ(r.source->port, c.port);
      EXPECT_TRUE(r.error.empty());
    } else {
      EXPECT_FALSE(r.source.has_value());
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
  }
  // A host name of 64 characters in one label, or of 254 in all, is too long.
  EXPECT_TRUE(ParseTcpSource("tcp://" + std::string(63, 'a') + ":1").source);
  EXPECT_FALSE(ParseTcpSource("tcp://" + std::string(64, 'a') + ":1").source);
  std::string longName;
  for (int i = 0; i < 64; ++i) longName += "abc.";
  EXPECT_FALSE(ParseTcpSource("tcp://" + longName.substr(0, 254) + ":1").source);
  EXPECT_TRUE(ParseTcpSource("tcp://" + longName.substr(0, 251) + ":1").source);
}

TEST(TcpSource, TellsSourcesFromFiles) {
  EXPECT_TRUE(IsTcpSource("tcp://x"));
  EXPECT_TRUE(IsTcpSource("Tcp://"));
  EXPECT_FALSE(IsTcpSource("tcp:/x"));
  EXPECT_FALSE(IsTcpSource("tcp"));
  EXPECT_FALSE(IsTcpSource("pass.kss"));
  EXPECT_FALSE(IsTcpSource("./tcp://x"));
}

TEST(TcpSource, HostPortText) {
  EXPECT_EQ(HostPortText("127.0.0.1", 8100), "127.0.0.1:8100");
  EXPECT_EQ(HostPortText("::1", 8001), "[::1]:8001");
  EXPECT_EQ(HostPortText("station.local", 1), "station.local:1");
}

TEST(LiveStatus, Text) {
  const std::int64_t now = 1616896980000;
  auto status = [](LiveState state, std::uint64_t frames, std::int64_t last, std::int64_t retryAt,
                   std::string reason, std::string recording = {}) {
    LiveStatus s;
    s.state = state;
    s.address = "127.0.0.1:8100";
    s.frames = frames;
    s.lastFrameMs = last;
    s.retryAtMs = retryAt;
    s.reason = std::move(reason);
    s.recordingError = std::move(recording);
    return s;
  };
  struct Case {
    LiveStatus status;
    const char* text;
  };
  const Case cases[] = {
      {status(LiveState::kDisconnected, 5, now, 0, ""), "disconnected"},
      {status(LiveState::kDisconnected, 5, now, 0, "closed by the server"),
       "disconnected (closed by the server)"},
      {status(LiveState::kConnecting, 0, -1, 0, ""), "127.0.0.1:8100 \u2014 connecting"},
      {status(LiveState::kConnected, 0, -1, 0, ""), "127.0.0.1:8100 \u2014 connected, 0 frames"},
      {status(LiveState::kConnected, 1, now, 0, ""),
       "127.0.0.1:8100 \u2014 connected, 1 frame, last 0 s ago"},
      {status(LiveState::kConnected, 123, now - 2999, 0, ""),
       "127.0.0.1:8100 \u2014 connected, 123 frames, last 2 s ago"},
      {status(LiveState::kConnected, 123, now - 59999, 0, ""),
       "127.0.0.1:8100 \u2014 connected, 123 frames, last 59 s ago"},
      {status(LiveState::kConnected, 123, now - 60000, 0, ""),
       "127.0.0.1:8100 \u2014 connected, 123 frames, last 1 min ago"},
      {status(LiveState::kConnected, 123, now - 7200000, 0, ""),
       "127.0.0.1:8100 \u2014 connected, 123 frames, last 2 h ago"},
      // A clock that went back shows no negative age.
      {status(LiveState::kConnected, 7, now + 5000, 0, ""),
       "127.0.0.1:8100 \u2014 connected, 7 frames, last 0 s ago"},
      {status(LiveState::kWaitingToReconnect, 9, now, now + 8000, "connection refused"),
       "127.0.0.1:8100 \u2014 reconnecting in 8 s (connection refused)"},
      {status(LiveState::kWaitingToReconnect, 9, now, now + 7001, "closed by the server"),
       "127.0.0.1:8100 \u2014 reconnecting in 8 s (closed by the server)"},
      {status(LiveState::kWaitingToReconnect, 9, now, now + 20, "timed out"),
       "127.0.0.1:8100 \u2014 reconnecting in 1 s (timed out)"},
      {status(LiveState::kWaitingToReconnect, 9, now, now - 500, "timed out"),
       "127.0.0.1:8100 \u2014 reconnecting in 1 s (timed out)"},
      {status(LiveState::kFailed, 0, -1, 0, "host not found"),
       "127.0.0.1:8100 \u2014 failed: host not found"},
      {status(LiveState::kConnected, 2, now - 1000, 0, "", "No space left on device"),
       "127.0.0.1:8100 \u2014 connected, 2 frames, last 1 s ago; recording stopped: No space "
       "left on device"},
  };
  for (const Case& c : cases) EXPECT_EQ(LiveStatusText(c.status, now), c.text);
}

TEST(LiveStatus, ReconnectDelays) {
  struct Case {
    int failures;
    std::int64_t first, max, expected;
  };
  const Case cases[] = {
      {1, 1000, 30000, 1000},
      {2, 1000, 30000, 2000},
      {3, 1000, 30000, 4000},
      {5, 1000, 30000, 16000},
      {6, 1000, 30000, 30000},
      {7, 1000, 30000, 30000},
      {2000000000, 1000, 30000, 30000},
      {0, 1000, 30000, 1000},
      {3, 20, 100, 80},
      {4, 20, 100, 100},
      {2000000000, 0, 30000, 0},
      {70, 1, std::int64_t{1} << 62, std::int64_t{1} << 62},
      {70, 3, INT64_MAX, INT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReconnectDelayMs(c.failures, c.first, c.max), c.expected)
        << c.failures << " " << c.first << " " << c.max;
  }
}

}  // namespace
}  // namespace kestrova
