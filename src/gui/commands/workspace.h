// SPDX-License-Identifier: GPL-3.0-or-later
// What the commands work on: the decoder state and the input the telemetry came from.
#pragma once

#include <QString>

#include "telemetry/decoder_state.h"

namespace kestrova {

struct Workspace {
  DecoderState state;
  /// The file being read or read last; the exports are named after it. Empty until a file
  /// has been read.
  QString currentInputPath;
  /// The decimal separator of number texts, from the user's locale.
  char decimalSeparator = '.';
};

}  // namespace kestrova
