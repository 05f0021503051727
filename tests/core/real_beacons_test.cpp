// SPDX-License-Identifier: GPL-3.0-or-later
// Real beacons received from the satellites, decoded through the reader and compared field
// by field with an independent decoder's reading. The data lies beside the project (see
// KESTROVA_FIXTURES) and is not part of it; the tests are skipped where it is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "kiss/kiss_reader.h"
#include "telemetry/decoder_state.h"
#include "test_support.h"

namespace kestrova {
namespace {

using nlohmann::json;

// A field of the reference reading and the parameter it must equal.
struct Field {
  std::string path;  // below parsed/payload/data
  int index;
  bool tenth = false;  // scaled by 0.1 here, divided by 10 there: equal to rounding
};

void AddArray(std::vector<Field>& fields, const std::string& name, int count, int first,
              bool tenth = false) {
  for (int k = 0; k < count; ++k)
    fields.push_back({name + "/" + std::to_string(k), first + k, tenth});
}

std::vector<Field> Type1Fields() {
  std::vector<Field> f = {
      {"boot_cause", 0}, {"boot_count", 1}, {"clock", 2}, {"curr_flash", 3}, {"fs_mounted", 4}};
  // 5, RAM Image: two bytes here, one byte there; checked by hand.
  AddArray(f, "temp", 2, 6, true);
  f.push_back({"ticks", 8});
  AddArray(f, "mag", 3, 9);
  f.insert(f.end(), {{"memfree", 12}, {"bufferfree", 13}, {"uptime", 14}});
  AddArray(f, "gyro", 3, 15);
  f.insert(f.end(), {{"gyro_temp", 18},
                     {"flash_total", 19},
                     {"flash_used", 20},
                     {"flash_free", 21},
                     {"gpio_test", 22},
                     {"gpio_sw", 23},
                     {"gpio_pwr", 24},
                     {"om_state", 25},
                     {"op_tr_conn", 26},
                     {"op_tr_conn_active", 27}});
  return f;
}

std::vector<Field> Type2Fields() {
  std::vector<Field> f;
  AddArray(f, "output_off_delta", 8, 28);
  AddArray(f, "output_on_delta", 8, 36);
  AddArray(f, "wdt_csp_pings_left", 2, 44);
  f.insert(f.end(), {{"bootcause", 46}, {"cursun", 47}});
  AddArray(f, "curin", 3, 48);
  AddArray(f, "curout", 6, 51);
  f.push_back({"cursys", 57});
  AddArray(f, "temp", 6, 58);
  f.insert(f.end(), {{"battmode", 64}, {"pptmode", 65}, {"counter_boot", 66}});
  AddArray(f, "latchup", 6, 67);
  AddArray(f, "counter_wdt_csp", 2, 73);
  f.insert(f.end(), {{"counter_wdt_gnd", 75}, {"counter_wdt_i2c", 76}});
  AddArray(f, "output", 8, 77);
  f.insert(f.end(), {{"wdt_gnd_time_left", 85}, {"wdt_i2c_time_left", 86}, {"vbatt", 87}});
  AddArray(f, "vboost", 3, 88);
  AddArray(f, "wdtcspc", 2, 91);
  return f;
}

std::vector<Field> Type3Fields() {
  std::vector<Field> f;
  for (int g = 0; g < 4; ++g) {
    const std::string board = "gssb/" + std::to_string(g) + "/";
    f.insert(f.end(), {{board + "reboots", 93 + 4 * g},
                       {board + "current_state", 94 + 4 * g},
                       {board + "antenna_state", 95 + 4 * g},
                       {board + "attempts_total", 96 + 4 * g}});
  }
  f.insert(f.end(), {{"ttc/temp_brd", 109, true},
                     {"ttc/last_rferr", 110},
                     {"ttc/last_rssi", 111},
                     {"ttc/tot_rx_bytes", 112},
                     {"ttc/rx_bytes", 113},
                     {"ttc/tot_rx_count", 114},
                     {"ttc/rx_count", 115},
                     {"ttc/tot_tx_bytes", 116},
                     {"ttc/tx_bytes", 117},
                     {"ttc/tot_tx_count", 118},
                     {"ttc/tx_count", 119},
                     {"ttc/temp_pa", 120, true},
                     {"ttc/boot_cause", 121},
                     {"ttc/bgnd_rssi", 122},
                     {"ttc/active_conf", 123},
                     {"ttc/boot_count", 124},
                     {"ttc/last_contact", 125},
                     {"ttc/tx_duty", 126}});
  return f;
}

std::vector<Field> Type4Fields() {
  std::vector<Field> f = {{"extmag_valid", 127}};
  AddArray(f, "extmag", 3, 128);
  AddArray(f, "gps_pos_dev", 3, 131);
  AddArray(f, "gps_pos", 3, 134);
  f.insert(f.end(), {{"gps_valid", 137}, {"gyro_valid", 138}});
  AddArray(f, "gyro", 3, 139);
  AddArray(f, "mag", 3, 142);
  f.insert(f.end(), {{"mag_valid", 145},
                     {"status_run", 146},
                     {"acs_mode", 147},
                     {"ads_mode", 148},
                     {"ephem_mode", 149},
                     {"bdot_detumb", 150},
                     {"boot_cause", 151},
                     {"boot_count", 152}});
  AddArray(f, "cur_gssb", 2, 153);
  f.insert(f.end(), {{"cur_pwm", 155}, {"cur_gps", 156}, {"cur_wde", 157}});
  return f;
}

std::vector<Field> Type5Fields() {
  std::vector<Field> f;
  AddArray(f, "aocs_suns", 5, 158);
  f.insert(f.end(), {{"not_used", 163}, {"aocs_extmag", 164}});
  AddArray(f, "aocs_fss", 5, 165);
  AddArray(f, "not_used2", 3, 170);
  f.push_back({"aocs_gyro", 173});
  AddArray(f, "aocs", 2, 174, true);
  AddArray(f, "eps", 6, 176);
  AddArray(f, "obc", 2, 182, true);
  f.insert(f.end(), {{"obc_gyro", 184}, {"ttc_brd", 185, true}, {"ttc_pa", 186, true}});
  return f;
}

// Expects every field of `fields` of `record` to equal its reading in `data`, each index
// compared once.
void ExpectFields(const json& data, const TelemetryRecord& record,
                  const std::vector<Field>& fields) {
  std::set<int> compared;
  for (const Field& f : fields) {
    const json::json_pointer path("/" + std::string(f.path));
    ASSERT_TRUE(data.contains(path) && data.at(path).is_number()) << f.path;
    const double expected = data.at(path).get<double>();
    const double got = record.Values[static_cast<std::size_t>(f.index)];
    if (f.tenth) {
      EXPECT_NEAR(got, expected, 1e-9) << f.path << " -> " << f.index;
    } else {
      EXPECT_EQ(got, expected) << f.path << " -> " << f.index;
    }
    EXPECT_TRUE(compared.insert(f.index).second) << f.index;
  }
}

// The fields of `fields` but those of the listed indexes.
std::vector<Field> Without(std::vector<Field> fields, std::initializer_list<int> indexes) {
  std::erase_if(fields, [&](const Field& f) {
    return std::find(indexes.begin(), indexes.end(), f.index) != indexes.end();
  });
  return fields;
}

struct Expectation {
  const char* label;
  int type;
  int slot;
  std::vector<Field> fields;
};

class RealBeacons : public ::testing::Test {
 protected:
  void SetUp() override {
    std::setlocale(LC_ALL, "C");
    const auto dir = test::FixturesDir();
    if (!dir) {
      if (test::InCi()) FAIL() << "the real beacon frames are missing (KESTROVA_FIXTURES)";
      GTEST_SKIP() << "the real beacon frames are not here: set KESTROVA_FIXTURES to the "
                      "folder that holds real/";
    }
    real_ = *dir / "real";
    reference_ = test::ReadJsonFile(real_ / "reference_grsat_lume_parse.json");
    manifest_ = test::ReadJsonFile(real_ / "real_beacons_manifest.json");
    ASSERT_TRUE(reference_.is_array());
    ASSERT_TRUE(manifest_.is_array());
  }

  const json* Reference(const std::string& label) const {
    for (const json& item : reference_) {
      if (item.value("label", "") == label) return &item;
    }
    return nullptr;
  }

  // Reads one fixture file into a fresh state.
  LoadResult Load(const std::string& name, DecoderState& state, test::RecordingSink& sink) const {
    return LoadKissFile(real_ / name, state, &sink);
  }

  std::filesystem::path real_;
  json reference_;
  json manifest_;
};

// The files hold, in this order: a type-11 beacon, the type-1 beacon of the recording, the
// four LUME-1 beacons of types 2-5, and the AISTECHSAT-2 type-1 beacon.
const Expectation kExpectations[] = {
    {"lume1_wav_frame1", 1, 1, Type1Fields()}, {"lume1_id2", 2, 1, Type2Fields()},
    {"lume1_id3", 3, 1, Type3Fields()},        {"lume1_id4", 4, 1, Type4Fields()},
    {"lume1_id5", 5, 1, Type5Fields()},
};

TEST_F(RealBeacons, AgreeWithTheReferenceReading) {
  DecoderState state;
  test::RecordingSink sink;
  const LoadResult r = Load("real_beacons_ascii_ts.kss", state, sink);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.counts.frames, 14u);
  EXPECT_EQ(r.counts.receiveTimeFrames, 7u);
  EXPECT_EQ(r.counts.payloadFrames, 0u);
  EXPECT_EQ(r.counts.beacons, (std::array<std::uint64_t, 5>{2, 1, 1, 1, 1}));
  EXPECT_EQ(sink.got.logLines.size(), 7u);  // the type-11 beacon is logged, not decoded

  for (const Expectation& e : kExpectations) {
    SCOPED_TRACE(e.label);
    const json* ref = Reference(e.label);
    ASSERT_NE(ref, nullptr);
    const json& data = ref->at("/parsed/payload/data"_json_pointer);
    ASSERT_EQ(ref->at("beacon_id"), e.type);
    const TelemetryRecord& rec = *state.Store(e.type).Slot(e.slot);

    EXPECT_EQ(rec.SpacecraftId, ref->at("sc_id"));
    if (e.type != 1) {
      const auto day = ref->at("/parsed/pus_time_field/day"_json_pointer).get<long long>();
      const auto ms =
          ref->at("/parsed/pus_time_field/milliseconds_of_day"_json_pointer).get<long long>();
      EXPECT_EQ(rec.ObcTimestamp, std::to_string(day) + "." + std::to_string(ms));
    }

    ExpectFields(data, rec, e.fields);
  }
}

TEST_F(RealBeacons, FieldsReadDifferentlyAreCheckedByHand) {
  DecoderState state;
  test::RecordingSink sink;
  ASSERT_TRUE(Load("real_beacons_ascii_ts.kss", state, sink).ok);

  // LUME-1 type 1: bytes 44-46 are 00 00 92, so RAM Image is 0x0000 and Temperature A
  // 0x0092 x 0.1; the clock 0x5C629DC1 is 2019-02-12 10:19:45.
  const TelemetryRecord& t1 = *state.Store(1).Slot(1);
  EXPECT_EQ(t1.Values[5], 0);
  EXPECT_EQ(t1.Values[6], 146 * 0.1);
  EXPECT_EQ(t1.ObcTimestamp, "02/12/19 10:19:45");
  const std::string version = Reference("lume1_wav_frame1")
                                  ->at("/parsed/payload/data/om_sw_version"_json_pointer)
                                  .get<std::string>();
  const test::Bytes versionBytes = test::Hex(version);
  EXPECT_EQ(t1.SwVersion, std::string(versionBytes.begin(), versionBytes.end()));
  EXPECT_EQ(t1.SwVersion, std::string("v1.1.0-gcc-20181030-16:22:31\0\0\0\0", 32));

  // LUME-1 type 5, offsets 95-114 and 119-122:
  // 0061 0067 000D 000E 000C 000C 0008 0008 0092 0096 ... 00AD 00DA.
  const TelemetryRecord& t5 = *state.Store(5).Slot(1);
  const struct {
    int index;
    double value;
  } type5[] = {{174, 97 * 0.1},  {175, 103 * 0.1}, {176, 13},        {177, 14},
               {178, 12},        {179, 12},        {180, 8},         {181, 8},
               {182, 146 * 0.1}, {183, 150 * 0.1}, {185, 173 * 0.1}, {186, 218 * 0.1}};
  for (const auto& c : type5)
    EXPECT_EQ(t5.Values[static_cast<std::size_t>(c.index)], c.value) << c.index;

  // AISTECHSAT-2 type 1 (157 bytes), which the reference decoder could not read. Offsets
  // 31-48: 00000100 034B 5F777997 0001 01 0000 0053 0052.
  const TelemetryRecord& a = *state.Store(1).Slot(2);
  EXPECT_EQ(a.SpacecraftId, 1);
  EXPECT_EQ(a.Values[0], 256);
  EXPECT_EQ(a.Values[1], 843);
  EXPECT_EQ(a.Values[2], 1601665431);
  EXPECT_EQ(a.ObcTimestamp, "10/02/20 19:03:51");
  EXPECT_EQ(a.Values[3], 1);
  EXPECT_EQ(a.Values[4], 1);
  EXPECT_EQ(a.Values[5], 0);
  EXPECT_EQ(a.Values[6], 83 * 0.1);
  EXPECT_EQ(a.Values[7], 82 * 0.1);
  // Its version field is 27 bytes; the two fields after it are the bytes 148 and 149 (the
  // packet check 17 05 follows them).
  EXPECT_EQ(a.SwVersion, std::string("v3.0.0-avr32-20180914-1606\0", 27));
  EXPECT_EQ(a.Values[26], 0);
  EXPECT_EQ(a.Values[27], 0);
}

// AISTECHSAT-2's three type-1 beacons are 157 bytes: a 27-byte version field, then OP TR
// Connection and OP TR Connection active at 148 and 149 and the 8-byte tail. LUME-1's
// 162-byte beacon keeps them at 153 and 154.
TEST_F(RealBeacons, Type1FieldsFollowTheVersionOfTheBeaconReceived) {
  const json ast2 = test::ReadJsonFile(real_ / "reference_grsat_ast2_parse.json");
  auto referenceOf = [&](const std::string& label) -> const json& {
    for (const json& item : ast2) {
      if (item.value("label", "") == label) return item;
    }
    ADD_FAILURE() << "no reference for " << label;
    return ast2;
  };
  DecoderState state;
  test::RecordingSink sink;
  ASSERT_TRUE(Load("skysignals_ast2_ascii_ts.kss", state, sink).ok);
  ASSERT_EQ(state.Store(1).Count(), 3);
  const char* const labels[] = {"ast2_2026-06-29_22_27_52_type1", "ast2_2026-06-30_20_40_19_type1",
                                "ast2_cubesx_label_type1"};
  for (int slot = 1; slot <= 3; ++slot) {
    const char* label = labels[slot - 1];
    SCOPED_TRACE(label);
    const json& ref = referenceOf(label);
    const test::Bytes frame = test::Hex(ref.at("hex").get<std::string>());  // no command byte
    ASSERT_EQ(frame.size(), 157u);
    const TelemetryRecord& rec = *state.Store(1).Slot(slot);
    EXPECT_EQ(rec.SpacecraftId, 1);
    // The fields before the version text lie where the reference read them.
    ExpectFields(ref.at("obc_struct_from_byte_30_zero_padded"), rec,
                 Without(Type1Fields(), {26, 27}));
    EXPECT_EQ(rec.SwVersion, std::string("v3.0.0-avr32-20180914-1606\0", 27));
    EXPECT_EQ(rec.Values[26], 0);
    EXPECT_EQ(rec.Values[27], 255);
    EXPECT_EQ(FieldOffset(26, 157), 148);
    EXPECT_EQ(rec.Values[26], frame[148 - 1]);
    EXPECT_EQ(rec.Values[27], frame[FieldOffset(27, 157) - 1]);
  }

  DecoderState lume;
  ASSERT_TRUE(Load("real_beacons_ascii_ts.kss", lume, sink).ok);
  const json* ref = Reference("lume1_wav_frame1");
  ASSERT_NE(ref, nullptr);
  const test::Bytes frame = test::Hex(ref->at("hex").get<std::string>());
  ASSERT_EQ(frame.size(), 162u);
  const TelemetryRecord& rec = *lume.Store(1).Slot(1);
  EXPECT_EQ(rec.SwVersion.size(), 32u);
  for (const int index : {26, 27}) {
    EXPECT_EQ(FieldOffset(index, 162), 127 + index);
    EXPECT_EQ(rec.Values[static_cast<std::size_t>(index)],
              frame[static_cast<std::size_t>(FieldOffset(index, 162) - 1)]);
  }
  ExpectFields(ref->at("/parsed/payload/data"_json_pointer), rec, Type1Fields());
}

// AISTECHSAT-2's negative temperatures, two's complement: the type-5 AOCS and EPS
// temperatures and the same EPS bytes in the type-2 beacon.
TEST_F(RealBeacons, NegativeTemperatures) {
  const json ast2 = test::ReadJsonFile(real_ / "reference_grsat_ast2_parse.json");
  DecoderState state;
  test::RecordingSink sink;
  ASSERT_TRUE(Load("skysignals_ast2_ascii_ts.kss", state, sink).ok);
  EXPECT_EQ(state.Store(2).Count(), 1);
  EXPECT_EQ(state.Store(5).Count(), 1);
  const TelemetryRecord& t2 = *state.Store(2).Slot(1);
  const TelemetryRecord& t5 = *state.Store(5).Slot(1);

  // Type 5, offsets 95-114: FFE8 FFEC FFFD FFFD FFFE FFFE 0001 0001 0008 0007.
  const struct {
    int index;
    double value;
  } type5[] = {{174, -24 * 0.1}, {175, -20 * 0.1}, {176, -3}, {177, -3},      {178, -2},
               {179, -2},        {180, 1},         {181, 1},  {182, 8 * 0.1}, {183, 7 * 0.1}};
  for (const auto& c : type5) {
    EXPECT_EQ(t5.Values[static_cast<std::size_t>(c.index)], c.value) << c.index;
  }
  // Type 2, offsets 88-99: the same six EPS temperatures.
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(t2.Values[static_cast<std::size_t>(58 + k)],
              t5.Values[static_cast<std::size_t>(176 + k)])
        << k;
  }

  // Every other field as the reference reads it; it reads type 2's EPS temperatures
  // unsigned (65533), type 5's signed.
  for (const json& item : ast2) {
    if (!item.contains("parsed")) continue;
    const json& payload = item.at("/parsed/payload"_json_pointer);
    const int type = payload.at("id").get<int>();
    SCOPED_TRACE(item.at("label").get<std::string>());
    const TelemetryRecord& rec = *state.Store(type).Slot(1);
    const std::vector<Field> fields[] = {Without(Type2Fields(), {58, 59, 60, 61, 62, 63}),
                                         Type3Fields(), Type4Fields(), Type5Fields()};
    ASSERT_GE(type, 2);
    ExpectFields(payload.at("data"), rec, fields[type - 2]);
  }
}

TEST_F(RealBeacons, ReceiveTimesInBothForms) {
  // Labels of the decoded beacons in file order, with their slot.
  const struct {
    const char* label;
    int type;
    int slot;
  } decoded[] = {{"lume1_wav_frame1", 1, 1}, {"lume1_id2", 2, 1}, {"lume1_id3", 3, 1},
                 {"lume1_id4", 4, 1},        {"lume1_id5", 5, 1}, {"aistechsat2_id1", 1, 2}};

  DecoderState text;
  DecoderState grsat;
  test::RecordingSink textSink;
  test::RecordingSink grsatSink;
  ASSERT_TRUE(Load("real_beacons_ascii_ts.kss", text, textSink).ok);
  ASSERT_TRUE(Load("real_beacons_grsat_ts.kss", grsat, grsatSink).ok);
  EXPECT_EQ(textSink.got.receiveTimes, grsatSink.got.receiveTimes);
  EXPECT_EQ(textSink.got.logLines, grsatSink.got.logLines);

  for (const auto& d : decoded) {
    SCOPED_TRACE(d.label);
    std::string expectedRx;
    for (const json& m : manifest_) {
      if (m.at("label") == d.label) expectedRx = m.at("synthetic_rx_time").get<std::string>();
    }
    ASSERT_FALSE(expectedRx.empty());
    const TelemetryRecord& a = *text.Store(d.type).Slot(d.slot);
    const TelemetryRecord& b = *grsat.Store(d.type).Slot(d.slot);
    EXPECT_EQ(a.RxTimestamp, expectedRx);
    EXPECT_EQ(b.RxTimestamp, expectedRx);
    EXPECT_EQ(a.Values, b.Values);
    EXPECT_EQ(a.SwVersion, b.SwVersion);
    EXPECT_EQ(a.ObcTimestamp, b.ObcTimestamp);
  }
}

TEST_F(RealBeacons, RecordingDecodedByTheOtherDecoder) {
  DecoderState state;
  test::RecordingSink sink;
  const LoadResult r = Load("jradio_lume1_wav_grsat.kss", state, sink);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.counts.frames, 4u);
  EXPECT_EQ(r.counts.receiveTimeFrames, 2u);
  EXPECT_EQ(state.Store(1).Count(), 1);
  // 0x00000168E13839FE ms and 0x00000168E1383A00 ms: 10:19:45.022 and 10:19:45.024.
  EXPECT_EQ(sink.got.receiveTimes,
            (std::vector<std::string>{"2019-02-12 10:19:45", "2019-02-12 10:19:45"}));
  ASSERT_EQ(sink.got.logLines.size(), 2u);
  EXPECT_EQ(sink.got.logLines[0].substr(0, 28), "2019-02-12 10:19:45 | 167 | ");
  EXPECT_EQ(sink.got.logLines[1].substr(0, 28), "2019-02-12 10:19:45 | 162 | ");

  DecoderState text;
  test::RecordingSink textSink;
  ASSERT_TRUE(Load("real_beacons_ascii_ts.kss", text, textSink).ok);
  EXPECT_EQ(state.Store(1).Slot(1)->Values, text.Store(1).Slot(1)->Values);
  EXPECT_EQ(state.Store(1).Slot(1)->SwVersion, text.Store(1).Slot(1)->SwVersion);
}

}  // namespace
}  // namespace kestrova
