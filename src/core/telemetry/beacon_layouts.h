// SPDX-License-Identifier: GPL-3.0-or-later
// The beacon header, the beacon types and the byte layouts of their fields.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "telemetry/field_decoders.h"
#include "telemetry/parameter_catalogue.h"
#include "telemetry/telemetry_record.h"

namespace kestrova {

/// Names how this program reads beacons; stored beside decoded values so that they can be
/// told apart from values read by another version. Raise it whenever any field's reading
/// (offset, decoder, scale, or the rule that picks them) changes.
inline constexpr int kDecoderVersion = 2;

enum class FieldDecoder : std::uint8_t { kByte, kS8, kU16, kS16, kU32, kS64, kFloat };

/// Bytes a decoder reads.
constexpr int FieldWidth(FieldDecoder d) {
  switch (d) {
    case FieldDecoder::kByte:
    case FieldDecoder::kS8:
      return 1;
    case FieldDecoder::kU16:
    case FieldDecoder::kS16:
      return 2;
    case FieldDecoder::kU32:
    case FieldDecoder::kFloat:
      return 4;
    case FieldDecoder::kS64:
      return 8;
  }
  return 0;
}

/// The name of a decoder in listings: u8, s8, u16, s16, u32, s64, f32.
std::string_view FieldDecoderName(FieldDecoder d);

/// What the decoded number is multiplied by.
enum class FieldScale : std::uint8_t { kOne, kTenth };

/// One field of a beacon: where it lies (frame buffer index, the command byte being 0), how
/// it is read and scaled, and which parameter it fills, named by its key.
struct LayoutRow {
  consteval LayoutRow(int at, FieldDecoder d, std::string_view key, FieldScale s = FieldScale::kOne)
      : offset(static_cast<std::uint16_t>(at)),
        decoder(d),
        scale(s),
        index(static_cast<std::uint8_t>(IndexOfKey(key))) {}
  std::uint16_t offset;
  FieldDecoder decoder;
  FieldScale scale;
  std::uint8_t index;
};

// Header fields shared by all types (frame buffer offsets).
inline constexpr int kSpacecraftWordOffset = 5;
inline constexpr int kSignatureOffset1 = 17;  // holds 3
inline constexpr int kSignatureOffset2 = 18;  // holds 25
inline constexpr int kObcDayOffset = 23;
inline constexpr int kObcMillisecondsOffset = 25;
inline constexpr int kBeaconTypeOffset = 30;
inline constexpr int kObcClockOffset = 37;  // type 1: seconds since 1970
inline constexpr int kSwVersionOffset = 121;
inline constexpr int kSwVersionLength = 32;  // LUME-1's version field

/// AISTECHSAT-2's type-1 beacon: 157 bytes after the command byte (LUME-1's has 162), as its
/// version field is 27 bytes (26 characters and a NUL), so the two one-byte fields that
/// follow it (OP TR Connection and OP TR Connection active) lie 5 bytes earlier.
inline constexpr std::int64_t kShortType1Length = 157;
inline constexpr int kShortSwVersionLength = 27;

/// The length of the version field of a type-1 beacon of `frameLength` bytes after the
/// command byte: 27 for AISTECHSAT-2's 157-byte beacon, 32 otherwise.
constexpr int SwVersionLength(std::int64_t frameLength) {
  return frameLength == kShortType1Length ? kShortSwVersionLength : kSwVersionLength;
}

/// How a beacon type's header gives the on-board time.
enum class ObcClock : std::uint8_t {
  kDayAndMilliseconds,  // a day count (23-24) and the milliseconds of that day (25-28)
  kUnixSeconds,         // the OBC clock: whole seconds since 1970 at kObcClockOffset
};

/// The on-board clock of beacon type `type` (1..kBeaconTypeCount).
ObcClock ObcClockOf(int type);

/// Whether beacon type `type` carries the software version text at kSwVersionOffset, whose
/// length (SwVersionLength) places the fields after it.
bool HasSwVersion(int type);

/// The on-board time `obcTimeMs` of a beacon of type `type` as ISO 8601 UTC (IsoUtcText): in
/// whole seconds for a clock that counts whole seconds, else with milliseconds.
std::string ObcTimeUtcText(int type, std::int64_t obcTimeMs);
/// The same as the window shows it (UtcDisplayText): "YYYY-MM-DD HH:MM:SS[.mmm]".
std::string ObcTimeDisplayText(int type, std::int64_t obcTimeMs);

/// The layout of beacon type `type` (1..kBeaconTypeCount), rows in decoding order; empty
/// for any other type.
std::span<const LayoutRow> BeaconLayout(int type);

/// The row of a layout that fills parameter `index`, or nullptr outside 0..186. Its offset
/// is the field's in a beacon of the layout's own length; FieldOffset gives it for any.
const LayoutRow* LayoutRowOf(int index);

/// The frame buffer offset (the command byte being 0) that parameter `index` is read from
/// in a beacon of its type with `frameLength` bytes after the command byte, or -1 outside
/// 0..186. Differs from the layout row's offset only for the fields after the version text
/// of a beacon of kShortType1Length bytes.
int FieldOffset(int index, std::int64_t frameLength);

/// Decodes the beacon of type `type` (1..kBeaconTypeCount) in `buffer` into `record`:
/// receive time, spacecraft, on-board time, the values of its parameters and, for a type with
/// one, the version text. Any other type leaves `record` as it was.
/// `frameLength` is the number of bytes after the command byte, as the reader counts them;
/// it places the fields after a type-1 beacon's version text. Fields beyond the frame's end
/// are read from what the buffer holds there. Values of other types' parameters are not touched.
void DecodeBeacon(int type, const FrameBuffer& buffer, std::int64_t frameLength,
                  std::string_view rxTimestamp, TelemetryRecord& record);

/// SpacecraftId from the header word at offsets 5-6: its bits 13 to 4.
std::int16_t SpacecraftIdOf(const FrameBuffer& buffer);

/// A spacecraft whose frames the program reads: its name and the identifier of its header
/// word.
struct KnownSpacecraft {
  std::string_view name;
  int id;
};
/// The known spacecraft, in the order lists show them.
inline constexpr std::array<KnownSpacecraft, 2> kKnownSpacecraft = {
    {{"AISTECHSAT-2", 1}, {"LUME-1", 65}}};

/// "AISTECHSAT-2" for 1, "LUME-1" for 65, empty for any other identifier.
std::string_view SpacecraftName(int spacecraftId);
/// The place of `spacecraftId` in kKnownSpacecraft, or its size for any other identifier.
int KnownSpacecraftRank(int spacecraftId);

}  // namespace kestrova
