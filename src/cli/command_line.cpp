// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <charconv>

namespace kestrova {

CommandOption::CommandOption(const std::vector<std::string>& args, std::size_t& at)
    : args_(args), at_(at), name_(args[at]) {
  const std::string& a = args[at];
  if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
    name_ = a.substr(0, eq);
    inlineValue_ = a.substr(eq + 1);
  }
}

std::string CommandOption::TakeValue() {
  if (inlineValue_) return *inlineValue_;
  if (at_ + 1 >= args_.size()) throw UsageError(name_ + " needs a value");
  return args_[++at_];
}

void ScanCommandLine(const std::vector<std::string>& args, std::size_t first,
                     const std::function<void(const std::string&)>& operand, LiveOperand& live,
                     const std::function<void(CommandOption&)>& option) {
  bool optionsEnded = false;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
      if (!optionsEnded && IsTcpSource(a)) {
        const TcpSourceResult source = ParseTcpSource(a);
        if (!source.source) throw UsageError(source.error);
        if (live.source) throw UsageError("only one tcp:// source can be read at a time");
        live.source = source.source;
        live.text = a;
      } else {
        operand(a);
      }
    } else if (a == "--") {
      optionsEnded = true;
    } else {
      CommandOption o(args, i);
      option(o);
    }
  }
}

void CheckSources(std::size_t files, const LiveOperand& live, bool reconnect, bool kissOut,
                  const std::string& noSource) {
  if (live.source) {
    if (files > 0) throw UsageError("a tcp:// source is read alone, without files");
  } else if (files == 0) {
    throw UsageError(noSource);
  } else if (!reconnect || kissOut) {
    throw UsageError(std::string(kissOut ? "--kiss-out" : "--no-reconnect") +
                     " goes with a tcp:// source");
  }
}

int ParseWholeNumber(std::string_view text, int min, int max, std::string_view option) {
  int value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < min || value > max) {
    throw UsageError(std::string(option) + " takes a whole number from " + std::to_string(min) +
                     " to " + std::to_string(max) + ", not '" + std::string(text) + "'");
  }
  return value;
}

}  // namespace kestrova
