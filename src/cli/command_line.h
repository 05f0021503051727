// SPDX-License-Identifier: GPL-3.0-or-later
// What kestrova-cli's commands share in reading their command lines: operands and options,
// "--name=value" or "--name value", "--" before operands that begin with '-', one tcp://
// source at the most, and one kind of error that ends in a usage message.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stream/tcp_source.h"

namespace kestrova {

/// A command line that cannot be run; the message says why, for "kestrova-cli: MESSAGE".
class UsageError {
 public:
  explicit UsageError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

/// One option as given.
class CommandOption {
 public:
  CommandOption(const std::vector<std::string>& args, std::size_t& at);
  /// "--name" of "--name=value" or the argument as given.
  const std::string& Name() const { return name_; }
  /// The argument as given, for messages.
  const std::string& Text() const { return args_[at_]; }
  /// Whether the value was written after "=" (a switch takes none).
  bool HasInlineValue() const { return inlineValue_.has_value(); }
  /// The value after "=", or else the next argument, which is then used up.
  /// UsageError "NAME needs a value" when there is none.
  std::string TakeValue();

 private:
  const std::vector<std::string>& args_;
  std::size_t& at_;
  std::string name_;
  std::optional<std::string> inlineValue_;
};

/// A tcp:// source named on the command line, and how it was written.
struct LiveOperand {
  std::optional<TcpSource> source;
  std::string text;
};

/// Reads `args` from index `first`: each operand goes to `operand` (a tcp:// one to `live`,
/// of which there may be one), each option to `option`, which throws UsageError for one it
/// does not know.
void ScanCommandLine(const std::vector<std::string>& args, std::size_t first,
                     const std::function<void(const std::string&)>& operand, LiveOperand& live,
                     const std::function<void(CommandOption&)>& option);

/// The rules every command that reads sources keeps: a tcp:// source is read alone,
/// `noSource` is the complaint when there is none, and --kiss-out (`kissOut`) and
/// --no-reconnect (`reconnect` false) go with a tcp:// source. UsageError when one is broken.
void CheckSources(std::size_t files, const LiveOperand& live, bool reconnect, bool kissOut,
                  const std::string& noSource);

/// `text` as a whole number from `min` to `max`, or UsageError naming `option`.
int ParseWholeNumber(std::string_view text, int min, int max, std::string_view option);

}  // namespace kestrova
