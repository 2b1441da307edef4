/*
 * Composes a complete sample saver without needing input files. Small painter functions give a
 * colour for each relative position, one drawing loop turns them into bitmaps of the wanted size,
 * and the gfx encoders make them into item data. A tune is synthesised sample by sample into a WAV
 * file in memory. The last function ties it together: settings and texts first, then pictures that
 * each vary a default caption style, followed by mask, music, preview and banner.
 */
#include "Demo.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "gfx/Bitmap32.h"
#include "gfx/ImageCodec.h"
#include "gfx/ByteOrder.h"
#include "package/SaverSettings.h"

namespace glimmer::tool {
namespace {

// Clamping comes before the cast, because converting an out-of-range double to uint8_t is
// undefined. The painters may therefore overshoot 0..255.
uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

Pixel Rgb(double r, double g, double b) {
  return 0xFF000000u | (static_cast<Pixel>(Clamp8(r)) << 16) | (static_cast<Pixel>(Clamp8(g)) << 8) | Clamp8(b);
}

// u, v in 0..1 across the picture.
Bitmap32 Draw(int w, int h, const std::function<Pixel(double u, double v)>& f) {
  Bitmap32 bmp(w, h);
  for (int y = 0; y < h; ++y) {
    // Adding 0.5 samples pixel centres, which keeps u and v strictly between 0 and 1.
    for (int x = 0; x < w; ++x) bmp.Set(x, y, f((x + 0.5) / w, (y + 0.5) / h));
  }
  return bmp;
}

Pixel Sunrise(double u, double v) {
  // Matches the 1024x768 picture, so that the disc is round and distances are measured in picture
  // heights.
  const double aspect = 4.0 / 3.0;
  const double d = std::hypot((u - 0.5) * aspect, v - 0.62);
  // The sun has a radius of 0.16 heights, about 123 pixels at 768 rows. Around it the glow falls
  // to zero at a distance of 0.5.
  if (d < 0.16) return Rgb(255, 236 - 200 * d, 120);
  const double glow = std::max(0.0, 0.5 - d) * 260;
  return Rgb(70 + 185 * v + glow * 0.4, 30 + 100 * v + glow * 0.3, 120 - 60 * v + glow * 0.1);
}

Pixel Stripes(double u, double v) {
  // t runs from 0 to 12 pi between opposite corners, which gives six colour cycles. The offsets
  // 2.1 and 4.2 put the channels about a third of a cycle apart.
  const double t = (u + v) * 6 * std::numbers::pi;
  return Rgb(128 + 127 * std::sin(t), 128 + 127 * std::sin(t + 2.1), 128 + 127 * std::sin(t + 4.2));
}

Pixel Plasma(double u, double v) {
  const double a = std::sin(u * 11) + std::sin(v * 7 + u * 3) + std::sin(std::hypot(u - 0.3, v - 0.7) * 19);
  return Rgb(128 + 90 * std::sin(a * 1.7), 128 + 90 * std::sin(a * 1.7 + 2), 150 + 100 * std::cos(a));
}

Pixel Checker(double u, double v) {
  // Eight by six fields are square at 4:3: 40x40 pixels in the 320x240 GIF.
  const bool dark = (static_cast<int>(u * 8) + static_cast<int>(v * 6)) % 2 == 0;
  return dark ? Rgb(40, 60, 160) : Rgb(240, 220, 90);
}

Pixel Arrow(double u, double v) {
  // A right-pointing arrow: shaft and head, so the mirror filter is visible.
  const bool shaft = u > 0.15 && u < 0.6 && std::abs(v - 0.5) < 0.1;
  // The head's half height shrinks from 0.3 at u = 0.6 to nothing at the tip, u = 0.85.
  const bool head = u >= 0.6 && u < 0.85 && std::abs(v - 0.5) < (0.85 - u) * 1.2;
  if (shaft || head) return Rgb(230, 60, 50);
  return Rgb(235 - 40 * v, 240 - 40 * v, 245);
}

Pixel Rings(double u, double v) {
  const double d = std::hypot((u - 0.5) * 16.0 / 9.0, v - 0.5);
  const double t = d * 40;
  return Rgb(128 + 127 * std::sin(t), 90 + 80 * std::cos(t * 0.5), 200 - 150 * d);
}

// Bright in the middle, dark at the edges: the picture shows through the
// light part.
Pixel MaskPixel(double u, double v) {
  const double d = std::hypot((u - 0.5) * 2, (v - 0.5) * 2);
  // Full white up to a distance of about 0.29, then a linear fall to black at 1, the middle of
  // each edge: at 0.5 the factor is 0.7. The corners stay black.
  const double level = 255 * std::clamp(1.4 - 1.4 * d, 0.0, 1.0);
  return Rgb(level, level, level);
}

// Sets the caption style shared by the demo pictures; DemoContent then overrides single fields, so
// a change here reaches each picture that does not.
ImageItem Picture(std::vector<uint8_t> data, const char* ext, const char* caption, int position) {
  ImageItem item;
  item.Data = std::move(data);
  item.Entry.Ext.Set(ext);
  item.Entry.Text.Set(caption);
  item.Entry.TextFont.Set("DejaVu Sans");
  item.Entry.TextSize = 28;
  item.Entry.TextStyle = 2;  // bold
  item.Entry.TextColor = 0x00FFFFFF;
  item.Entry.TextBackColor = 0x00402010;
  item.Entry.TextMargin = 20;
  item.Entry.TextPosition = position;
  item.Entry.TextTransparent = 1;
  item.Entry.TextShadow = 1;
  return item;
}

}  // namespace

std::vector<uint8_t> DemoTuneWav() {
  constexpr int kRate = 22050;
  // A rising arpeggio and a closing chord: (MIDI note, length in eighths).
  const std::pair<int, int> notes[] = {{60, 1}, {64, 1}, {67, 1}, {72, 1}, {71, 1}, {67, 1}, {69, 2}, {65, 1},
                                       {69, 1}, {72, 1}, {77, 1}, {76, 2}, {72, 4}};
  constexpr double kEighth = 0.18;
  std::vector<int16_t> samples;
  for (const auto& [note, eighths] : notes) {
    // Equal temperament around note 69 = 440 Hz; note 60 comes to about 261.6 Hz.
    const double freq = 440.0 * std::pow(2.0, (note - 69) / 12.0);
    // An eighth is about 3969 samples. The notes add up to 18 eighths, or 3.24 seconds.
    const int n = static_cast<int>(kRate * kEighth * eighths);
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / kRate;
      // A 5 ms ramp avoids a click at the start of each note, and the exponential lets it die
      // away.
      const double envelope = std::min(1.0, t * 200) * std::exp(-3.0 * t);
      // The tone and its octave at 0.3 add up to 1.3 at most, so 9000 * 1.3 = 11700 stays well
      // inside int16_t.
      const double wave = std::sin(2 * std::numbers::pi * freq * t) + 0.3 * std::sin(4 * std::numbers::pi * freq * t);
      samples.push_back(static_cast<int16_t>(9000 * envelope * wave));
    }
  }
  const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
  // The header fields below fill exactly 44 bytes, and the samples start right after them.
  std::vector<uint8_t> wav(44 + dataBytes);
  auto tag = [&](size_t at, const char* s) { std::copy(s, s + 4, wav.begin() + static_cast<long>(at)); };
  tag(0, "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
  le::PutU32(&wav[4], 36 + dataBytes);
  tag(8, "WAVE");
  tag(12, "fmt ");
  le::PutU32(&wav[16], 16);
  le::PutU16(&wav[20], 1);  // PCM
  le::PutU16(&wav[22], 1);  // mono
  le::PutU32(&wav[24], kRate);
  // Bytes per second: one channel of two bytes per sample. It must agree with the block size and
  // bit depth that follow.
  le::PutU32(&wav[28], kRate * 2);
  le::PutU16(&wav[32], 2);
  le::PutU16(&wav[34], 16);
  tag(36, "data");
  le::PutU32(&wav[40], dataBytes);
  for (size_t i = 0; i < samples.size(); ++i) le::PutU16(&wav[44 + 2 * i], static_cast<uint16_t>(samples[i]));
  return wav;
}

PackageContent DemoContent() {
  PackageContent c;
  PackageTrailer& t = c.Trailer;
  t.Seconds = 4;
  t.DisplayOrder = 0;
  t.Stretch = 0;
  t.EffectSpeed = 5;
  t.GradientStyle = 3;
  t.BackgroundColor1 = 0x00401808;  // dark blue
  t.BackgroundColor2 = 0x00000000;
  t.Loop = 1;
  t.ExitMouseMove = t.ExitMouseButton = t.ExitKeyboard = t.ExitESC = 1;

  c.ExtraData[kTitleText] = "Glimmerbox Demo";
  c.ExtraData[kAboutTextText] =
      "Glimmerbox Demo\r\n\r\nA screen saver made by 'glimmerbox build --demo' from pictures and a tune it "
      "generated itself.";
  c.ExtraData[kWebsiteText] = "https://example.org/glimmerbox";
  c.ExtraData[kEffectText] = AllEffects();

  ImageItem sunrise = Picture(EncodeJpeg(Draw(1024, 768, Sunrise), 90), ".jpg", "Glimmerbox demo", 5);
  sunrise.Entry.TextSize = 36;
  ImageItem stripes = Picture(EncodePng(Draw(640, 480, Stripes)), ".png", "Seen through a mask", 0);
  // Index of the only entry put into Masks below; reordering or adding masks must keep the two in
  // step.
  stripes.Entry.MaskIndex = 0;
  ImageItem plasma = Picture(EncodeBmp(Draw(1600, 900, Plasma), 24), ".bmp", "A large bitmap, resized to fit", 6);
  plasma.Entry.TextTransparent = 0;
  plasma.Entry.TextShadow = 0;
  ImageItem checker = Picture(EncodeGif(Draw(320, 240, Checker)), ".gif", "A small GIF, centred at its own size", 2);
  checker.Entry.ItemStretch = 2;
  ImageItem arrow = Picture(EncodePng(Draw(800, 600, Arrow)), ".png", "Mirrored: the arrow points left", 1);
  arrow.Entry.Filter = 1;
  arrow.Entry.TextColor = 0x00202020;
  arrow.Entry.TextShadow = 0;
  ImageItem rings = Picture(EncodeJpeg(Draw(1280, 720, Rings), 85), ".jpg", "In grey, for three seconds", 4);
  rings.Entry.Filter = 2;
  rings.Entry.Duration = 3;
  rings.Entry.TextStyle = 4;  // italic
  // The list fixes the order of the items and copies them, so changes to the locals after this
  // line have no effect.
  c.Images = {sunrise, stripes, plasma, checker, arrow, rings};

  MaskItem mask;
  mask.Entry.Format = 1;
  mask.Data = EncodePng(Draw(512, 384, MaskPixel));
  c.Masks = {mask};

  MusicItem tune;
  tune.Entry.Ext.Set(".wav");
  tune.Data = DemoTuneWav();
  c.Music = {tune};

  // The sunrise is drawn anew at the small size rather than scaled down from the first item.
  c.Preview = EncodeBmp(Draw(152, 112, Sunrise), 24);
  c.Banner = EncodeBmp(Draw(400, 60, [](double u, double v) { return Rgb(30 + 200 * u, 40 + 60 * v, 140); }), 24);
  return c;
}

}  // namespace glimmer::tool
