// SPDX-License-Identifier: GPL-3.0-or-later
#include "kiss/kiss_writer.h"

#include "kiss/kiss_reader.h"
#include "text/date_time.h"

namespace kestrova {

void AppendKissFrame(std::string& out, std::span<const std::uint8_t> frame) {
  out.reserve(out.size() + frame.size() + 8);
  out += static_cast<char>(kFend);
  for (const std::uint8_t b : frame) {
    if (b == kFend) {
      out += static_cast<char>(kFesc);
      out += static_cast<char>(kTfend);
    } else if (b == kFesc) {
      out += static_cast<char>(kFesc);
      out += static_cast<char>(kTfesc);
    } else {
      out += static_cast<char>(b);
    }
  }
  out += static_cast<char>(kFend);
}

void AppendReceiveTimeFrame(std::string& out, std::string_view text) {
  std::string frame(1, static_cast<char>(kReceiveTimeCommand));
  frame += text;
  AppendKissFrame(out, {reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()});
}

void AppendReceiveTimeFrameMs(std::string& out, std::int64_t millisecondsSince1970) {
  std::uint8_t frame[1 + kMillisecondTimeLength] = {kReceiveTimeCommand};
  WriteMillisecondTime(millisecondsSince1970, frame + 1);
  AppendKissFrame(out, frame);
}

}  // namespace kestrova
