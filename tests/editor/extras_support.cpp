// Instance records, stream builders and block comparisons for the editor
// tests.
#include "tests/editor/extras_support.h"
#include "platform/instance_lifecycle.h"

#include <stdlib.h>
#include <string.h>

// Builds and frees instance records for the editor tests and moves their per-patch data through
// the editor hook as bytes. A record is zeroed, initialised and then given its block by hook
// messages, and InstanceFree undoes this in reverse. ExtrasContent is the plain description that
// the sample fills, StreamBytes encodes and the Expect functions compare with a live block. Saving
// and loading go through memory streams that last for one hook call.
MyPlugin *InstanceCreate() {
  MyPlugin *instance = static_cast<MyPlugin *>(calloc(1, sizeof(MyPlugin)));
  InstanceInitialise(instance);
  // The sender releases a previous block before message 37.
  HookOn(instance, HOOK_EXTRAS_DESTROY);
  HookOn(instance, HOOK_EXTRAS_CREATE);
  return instance;
}

void InstanceFree(MyPlugin *instance) {
  if (!instance) return;
  // The block goes while the record is still initialised; the calloc memory is released last.
  HookOn(instance, HOOK_EXTRAS_DESTROY);
  InstanceDestroy(instance);
  free(instance);
}

int HookOn(MyPlugin *instance, int message, int argument, void *data) {
  return SynthEditorHook(instance, instance->editor, instance, message, argument, data);
}

void InstanceTest::SetUp() {
  instance = InstanceCreate();
  // A fatal failure in SetUp skips the test body, but TearDown still runs and frees the record.
  ASSERT_NE(instance->extras, nullptr);
}

void InstanceTest::TearDown() {
  // other stays null unless the test called Other(), and InstanceFree returns at once on null.
  InstanceFree(other);
  InstanceFree(instance);
}

int InstanceTest::Hook(int message, int argument, void *data) { return HookOn(instance, message, argument, data); }

MyPlugin *InstanceTest::Other() {
  if (!other) other = InstanceCreate();
  return other;
}

std::vector<uint8_t> ExtrasSaved(MyPlugin *instance, int *result) {
  MemoryStream stream{};
  StreamCallbacks callbacks = MemoryStreamWriter(&stream);
  *result = HookOn(instance, HOOK_EXTRAS_SAVE, 0, &callbacks);
  // The bytes are copied out before the stream's buffer is freed. They are returned whatever the
  // hook's result, so a caller has to check *result as well.
  std::vector<uint8_t> bytes(stream.data, stream.data + stream.position);
  MemoryStreamFree(&stream);
  return bytes;
}

int ExtrasLoad(MyPlugin *instance, const std::vector<uint8_t> &bytes, uint64_t *consumed) {
  MemoryStream stream = MemoryStreamForReading(bytes.data(), bytes.size());
  StreamCallbacks callbacks = MemoryStreamReader(&stream);
  int result = HookOn(instance, HOOK_EXTRAS_LOAD, 0, &callbacks);
  // Set after a failed load too, so a test can see how far the reader got.
  if (consumed) *consumed = stream.position;
  return result;
}

ExtrasContent ExtrasContentSample() {
  ExtrasContent content{};
  for (int c = 0; c < CURVE_COUNT; c++) {
    // Curve 3 gets 2 + 3 = 5 points and loop start 3 % 5 = 3. The modulo keeps the loop start
    // below the count, so it names an existing point.
    int count = 2 + c % 5;
    CurveContent &curve = content.curves[c];
    curve.loopStart = static_cast<uint16_t>(c % count);
    for (int k = 0; k < count; k++) {
      float x = k == count - 1 ? 1.0f : static_cast<float>(k) / static_cast<float>(count - 1);
      // For curve 3 the numerators 21 to 25 modulo 11 give 1.0, 0.0, 0.1, 0.2 and 0.3, so y stays
      // within 0 to 1.
      float y = static_cast<float>((c * 7 + k) % 11) / 10.0f;
      float curvature = static_cast<float>(c - 16) + static_cast<float>(k) * 0.5f;
      curve.points.push_back({x, y, curvature});
    }
  }
  for (int i = 0; i < PATCH_EFFECT_INSTANCE_COUNT; i++) {
    for (int m = 0; m < TRANCEGATE_MASK_COUNT; m++)
      content.masks[i][m] = static_cast<uint16_t>(0x1357 * (i * 2 + m + 1));
    for (int s = 0; s < PATTERN_DELAY_STEP_COUNT; s++)
      for (int ch = 0; ch < PATTERN_DELAY_CHANNEL_COUNT; ch++)
        content.levels[i][s][ch] = static_cast<float>(i * 32 + s * 2 + ch) / 100.0f;
  }
  // Full-length texts with bytes after no terminator but the last one, so a
  // lost byte anywhere shows.
  for (int i = 0; i < PATCH_AUTHOR_SIZE - 1; i++) content.author[i] = static_cast<uint8_t>('A' + i % 26);
  // The loop stops one short, so the last byte keeps the zero from content{}.
  for (int i = 0; i < PATCH_TEXT_SIZE - 1; i++) content.text[i] = static_cast<uint8_t>(1 + i);
  return content;
}

void StreamBytes::U8(uint8_t value) { bytes.push_back(value); }

void StreamBytes::U16(uint16_t value) {
  // Low byte first: 0x1357 is stored as 57 13.
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void StreamBytes::F32(float value) {
  uint32_t bits;
  // Copying the bits avoids a conversion, so 1.0f (0x3F800000) goes out as 00 00 80 3F.
  memcpy(&bits, &value, 4);
  for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

void StreamBytes::Points(const std::vector<CurvePoint> &points) {
  for (const CurvePoint &p : points) {
    F32(p.x);
    F32(p.y);
    F32(p.curvature);
  }
}

void StreamBytes::Tagged(const CurveContent &curve) {
  // The marker stands where the older form has its point count. A tagged record of two points
  // takes 6 + 2 * 12 = 30 bytes, an older one 2 + 24 = 26, because it carries no loop start.
  U16(0xFFFF);
  U16(curve.loopStart);
  U16(static_cast<uint16_t>(curve.points.size()));
  Points(curve.points);
}

void StreamBytes::Old(const std::vector<CurvePoint> &points) {
  U16(static_cast<uint16_t>(points.size()));
  Points(points);
}

void StreamBytes::Append(const std::vector<uint8_t> &more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

void StreamBytes::Tail(const ExtrasContent &content, uint8_t version) {
  for (int i = 0; i < PATCH_EFFECT_INSTANCE_COUNT; i++)
    for (int m = 0; m < TRANCEGATE_MASK_COUNT; m++) U16(content.masks[i][m]);
  for (int i = 0; i < PATCH_EFFECT_INSTANCE_COUNT; i++)
    for (int s = 0; s < PATTERN_DELAY_STEP_COUNT; s++)
      for (int ch = 0; ch < PATTERN_DELAY_CHANNEL_COUNT; ch++) F32(content.levels[i][s][ch]);
  // A version 1 stream ends after the levels.
  if (version < 2) return;
  bytes.insert(bytes.end(), content.author, content.author + PATCH_AUTHOR_SIZE);
  bytes.insert(bytes.end(), content.text, content.text + PATCH_TEXT_SIZE);
}

std::vector<uint8_t> ExtrasStream(const ExtrasContent &content, uint8_t version) {
  StreamBytes stream;
  stream.U8(version);
  for (const CurveContent &curve : content.curves) stream.Tagged(curve);
  stream.Tail(content, version);
  return stream.bytes;
}

void ExpectCurveEquals(const Curve &curve, const CurveContent &content, int index) {
  // A fatal check, because the memcmp below reads as many points as the content has. It leaves
  // just this function; the calling test goes on.
  ASSERT_EQ(curve.count, content.points.size()) << "curve " << index;
  EXPECT_EQ(curve.loopStart, content.loopStart) << "curve " << index;
  ASSERT_NE(curve.points, nullptr) << "curve " << index;
  EXPECT_EQ(memcmp(curve.points, content.points.data(), content.points.size() * sizeof(CurvePoint)), 0)
      << "curve " << index;
}

void ExpectCurveIsFallback(const Curve &curve, int index) {
  // The fallback is a flat line at zero from x = 0 to x = 1, with its loop start at the first
  // point.
  ExpectCurveEquals(curve, CurveContent{0, {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}}, index);
}

void ExpectExtrasEqual(const PatchExtras *extras, const ExtrasContent &content) {
  ASSERT_NE(extras, nullptr);
  for (int c = 0; c < CURVE_COUNT; c++) ExpectCurveEquals(extras->curves[c], content.curves[c], c);
  EXPECT_EQ(memcmp(extras->trancegateMasks, content.masks, sizeof(content.masks)), 0);
  EXPECT_EQ(memcmp(extras->patternDelayLevels, content.levels, sizeof(content.levels)), 0);
  EXPECT_EQ(memcmp(extras->author, content.author, sizeof(content.author)), 0);
  EXPECT_EQ(memcmp(extras->text, content.text, sizeof(content.text)), 0);
}
