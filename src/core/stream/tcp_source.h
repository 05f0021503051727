// SPDX-License-Identifier: GPL-3.0-or-later
// Live sources on the command line: "tcp://HOST:PORT" names a KISS server to read from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

/// gr-satellites' KISS server port, taken when an address names none.
inline constexpr std::uint16_t kDefaultKissPort = 8100;

struct TcpSource {
  std::string host;  // a host name, dotted IPv4, or IPv6 without its brackets
  std::uint16_t port = kDefaultKissPort;
};

/// A parsed source, or why the text is none.
struct TcpSourceResult {
  std::optional<TcpSource> source;
  std::string error;
};

/// Whether `text` is meant as a live source: it starts with "tcp://" (any case).
bool IsTcpSource(std::string_view text);

/// Host and port of "tcp://HOST:PORT", HOST a host name, dotted IPv4 or bracketed IPv6,
/// ":PORT" optional (8100); an error message for anything else.
TcpSourceResult ParseTcpSource(std::string_view text);

/// "host:port", an IPv6 address in brackets, for messages and status lines.
std::string HostPortText(std::string_view host, std::uint16_t port);

}  // namespace kestrova
