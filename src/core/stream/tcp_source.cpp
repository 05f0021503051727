// SPDX-License-Identifier: GPL-3.0-or-later
#include "stream/tcp_source.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kestrova {

namespace {

constexpr std::string_view kScheme = "tcp://";
constexpr std::string_view kExample = " (e.g. tcp://127.0.0.1:8100, tcp://[::1]:8001)";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The message of a failure, by appends (GCC 12 at -O3 warns falsely of overlapping copies
// in "text" + std::string).
template <typename... Parts>
TcpSourceResult Error(const Parts&... parts) {
  std::string message;
  (message.append(std::string_view(parts)), ...);
  return {std::nullopt, std::move(message)};
}

// Four decimal parts of 0-255, without leading zeros (which some resolvers read as octal).
bool IsIpv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const std::size_t dot = std::min(host.find('.'), host.size());
    const std::string_view part = host.substr(0, dot);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit) ||
        (part.size() > 1 && part[0] == '0')) {
      return false;
    }
    int value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    if (value > 255) return false;
    ++parts;
    if (dot == host.size()) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Groups of at most four hex digits separated by ":", at most one "::", optionally a
// dotted IPv4 tail, optionally a zone ("%eth0").
bool IsIpv6(std::string_view host) {
  const std::size_t percent = host.find('%');
  if (percent != std::string_view::npos) {
    const std::string_view zone = host.substr(percent + 1);
    if (zone.empty() || !std::all_of(zone.begin(), zone.end(), [](char c) {
          return IsAlnum(c) || c == '-' || c == '_' || c == '.';
        })) {
      return false;
    }
    host = host.substr(0, percent);
  }
  const std::size_t doubleColon = host.find("::");
  if (doubleColon != std::string_view::npos && host.find("::", doubleColon + 1) != host.npos) {
    return false;
  }
  int groups = 0;
  std::size_t at = 0;
  while (at <= host.size()) {
    const std::size_t colon = std::min(host.find(':', at), host.size());
    const std::string_view group = host.substr(at, colon - at);
    if (colon == host.size() && group.find('.') != std::string_view::npos) {
      if (!IsIpv4(group)) return false;
      groups += 2;
    } else if (!group.empty()) {
      if (group.size() > 4 || !std::all_of(group.begin(), group.end(), IsHexDigit)) return false;
      ++groups;
    } else if (!(doubleColon != std::string_view::npos && at >= doubleColon &&
                 at <= doubleColon + 2)) {
      return false;  // an empty group outside "::"
    }
    at = colon + 1;
  }
  return doubleColon != std::string_view::npos ? groups <= 7 : groups == 8;
}

// Labels of letters, digits and inner hyphens, each 1-63 characters, 253 in all; the
// last label is not all digits (that would be a mistyped IPv4 address).
bool IsHostName(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty() || host.size() > 253) return false;
  std::string_view label;
  while (!host.empty()) {
    const std::size_t dot = std::min(host.find('.'), host.size());
    label = host.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-' ||
        !std::all_of(label.begin(), label.end(), [](char c) { return IsAlnum(c) || c == '-'; })) {
      return false;
    }
    host.remove_prefix(std::min(dot + 1, host.size()));
  }
  return !std::all_of(label.begin(), label.end(), IsDigit);
}

}  // namespace

bool IsTcpSource(std::string_view text) {
  return text.size() >= kScheme.size() &&
         std::equal(kScheme.begin(), kScheme.end(), text.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

TcpSourceResult ParseTcpSource(std::string_view text) {
  if (!IsTcpSource(text)) return Error("a live source starts with tcp://", kExample);
  std::string_view rest = text.substr(kScheme.size());
  std::string_view host;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return Error("no ']' after the IPv6 address");
    host = rest.substr(1, close - 1);
    if (!IsIpv6(host)) return Error("'", host, "' is not an IPv6 address");
    rest.remove_prefix(close + 1);
  } else {
    const std::size_t colon = std::min(rest.find(':'), rest.size());
    if (colon < rest.size() && rest.find(':', colon + 1) != std::string_view::npos) {
      return Error("an IPv6 address goes in brackets, e.g. tcp://[::1]:8100");
    }
    host = rest.substr(0, colon);
    rest.remove_prefix(colon);
    if (host.empty()) return Error("no host after tcp://", kExample);
    const bool numeric =
        std::all_of(host.begin(), host.end(), [](char c) { return IsDigit(c) || c == '.'; });
    if (numeric ? !IsIpv4(host) : !IsHostName(host)) {
      return Error("'", host, "' is not a host name or IPv4 address");
    }
  }
  TcpSource source{std::string(host), kDefaultKissPort};
  if (!rest.empty()) {
    if (rest.front() != ':') return Error("unexpected '", rest, "' after the host");
    const std::string_view port = rest.substr(1);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 ||
        value > 65535) {
      return Error("the port must be a number from 1 to 65535, not '", port, "'");
    }
    source.port = static_cast<std::uint16_t>(value);
  }
  return {std::move(source), {}};
}

std::string HostPortText(std::string_view host, std::uint16_t port) {
  const bool ipv6 = host.find(':') != std::string_view::npos;
  std::string out;
  out.reserve(host.size() + 8);
  if (ipv6) out += '[';
  out += host;
  if (ipv6) out += ']';
  out += ':';
  out += std::to_string(port);
  return out;
}

}  // namespace kestrova
