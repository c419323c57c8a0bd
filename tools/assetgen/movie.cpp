// open.mpg: a four-second opening, MPEG-1 video through libavcodec. Encoded
// single-threaded with the bit-exact flags so the file is the same every run.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "art.h"

namespace ag {

using namespace pal;

namespace {

// 100 frames at 25 per second make the four seconds that the fade-out in RenderFrame counts on.
constexpr int kW = 320, kH = 240, kFps = 25, kFrames = 100;

// Maps 0..1 to 0..1 in four parabolas that meet at 1. The factor 7.5625 is 2.75 squared, so the
// first one reaches 1 at t = 1/2.75; the next ones dip to 0.75, 0.9375 and 0.984375 before they
// return to 1.
float EaseOutBounce(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

// Draws frame i from its number alone, with no state kept between frames. Later drawings cover
// earlier ones, and the fade comes last so that it covers them all.
void RenderFrame(Canvas& f, const Canvas& back, const Canvas& title, int i) {
  f = back;
  float t = float(i) / kFps;
  // Creatures drift up past the hills.
  for (int k = 0; k < 5; k++) {
    float x = 30 + k * 62.0f + 8 * std::sin(t * 2 + k);
    // Height falls from 260 to -40 and wraps, both outside the 240 rows of the picture; k * 47
    // spreads the five out.
    float y = 260 - std::fmod(t * 40 + k * 47.0f, 300.0f);
    SuprePose p;
    p.tail = t * 6 + k;
    // For each creature this is 1 for six frames out of thirty, at staggered times.
    p.eyes = (i / 6 + k) % 5 == 0 ? 1 : 0;
    DrawSupre(f, x, y, 9, p);
  }
  // ライ runs in from the left and waves.
  float rx = std::min(160.0f, -30 + t * 110);
  RaiPose rp;
  // The run covers 190 pixels at 110 per second, so the pose changes at frame 44, about 1.76 s.
  if (rx < 160) {
    rp.facing = 1;
    float ph = t * 14;
    rp.stride = std::sin(ph);
    rp.bob = -std::fabs(std::cos(ph)) * 2.5f;
    rp.armL = 0.25f - 0.45f * std::sin(ph);
    rp.armR = 0.25f + 0.45f * std::sin(ph);
  } else {
    rp.armR = 2.4f + 0.4f * std::sin(t * 10);
    rp.mouth = 1;
  }
  DrawRai(f, rx, 232, 0.55f, rp);
  // The title drops in and bounces, from 1.2 s on.
  float tt = Clamp01((t - 1.2f) / 1.1f);
  if (t > 1.2f) {
    // Starts above the picture at -110 and comes to rest at 20, at 2.3 s.
    float y = -110 + 130 * EaseOutBounce(tt);
    Blit(f, title, 35, y, 0.5f, 0.5f);
  }
  if (t > 2.6f) {
    float s = Clamp01((t - 2.6f) / 0.4f);
    for (int k = 0; k < 6; k++) {
      // 1.047 is about 60 degrees, which spaces the six evenly on an ellipse that grows for 0.4 s
      // and keeps turning.
      float a = k * 1.047f + t;
      Sparkle(f, 160 + std::cos(a) * 130 * s, 70 + std::sin(a) * 50 * s, 5 * s, kGold);
    }
  }
  // Fade in and out.
  float fade = std::min(Clamp01(t / 0.4f), Clamp01((4.0f - t) / 0.4f));
  if (fade < 1) FillRect(f, 0, 0, kW, kH, Solid(Hex(0xFFFFFF, 1 - fade)));
}

}  // namespace

bool WriteMovie(const std::string& path) {
  MakeDirs(path);
  av_log_set_level(AV_LOG_ERROR);  // the muxer's advice on VCD buffer sizes is not for us
  // The result must cover kW by kH, because each frame starts as this picture and is read over
  // that whole area.
  Canvas back = Downsample(MakeMainBack(false), 2);
  Canvas title = MakeTitle();
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  if (!codec) return false;
  AVFormatContext* fmt = nullptr;
  if (avformat_alloc_output_context2(&fmt, nullptr, "mpeg", path.c_str()) < 0 || !fmt) return false;
  fmt->flags |= AVFMT_FLAG_BITEXACT;
  AVStream* st = avformat_new_stream(fmt, nullptr);
  AVCodecContext* cc = avcodec_alloc_context3(codec);
  cc->width = kW;
  cc->height = kH;
  cc->time_base = {1, kFps};
  cc->framerate = {kFps, 1};
  cc->pix_fmt = AV_PIX_FMT_YUV420P;
  cc->bit_rate = 1800000;
  cc->gop_size = 12;
  // Without B-frames, packets leave the encoder in display order.
  cc->max_b_frames = 0;
  cc->thread_count = 1;
  cc->flags |= AV_CODEC_FLAG_BITEXACT;
  if (fmt->oformat->flags & AVFMT_GLOBALHEADER) cc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // From here on ok gates each step, so after a failure the rest is skipped but the cleanup at the
  // end still runs.
  bool ok = avcodec_open2(cc, codec, nullptr) >= 0;
  ok = ok && avcodec_parameters_from_context(st->codecpar, cc) >= 0;
  st->time_base = cc->time_base;
  ok = ok && avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(fmt, nullptr) >= 0;
  AVFrame* fr = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  fr->format = cc->pix_fmt;
  fr->width = kW;
  fr->height = kH;
  ok = ok && av_frame_get_buffer(fr, 0) >= 0;
  auto drain = [&]() {
    while (ok) {
      int r = avcodec_receive_packet(cc, pkt);
      // EAGAIN means that the encoder wants another frame, EOF that it has been emptied; neither
      // is a failure.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
      if (r < 0) {
        ok = false;
        break;
      }
      // The muxer may replace the stream's time base when the header is written, so stamps are
      // converted from 1/25 s units.
      av_packet_rescale_ts(pkt, cc->time_base, st->time_base);
      pkt->stream_index = st->index;
      ok = av_interleaved_write_frame(fmt, pkt) >= 0;
    }
  };
  Canvas f;
  for (int i = 0; ok && i < kFrames; i++) {
    RenderFrame(f, back, title, i);
    // The encoder may still hold the previous frame's buffer; this gives fr its own before it is
    // overwritten.
    ok = av_frame_make_writable(fr) >= 0;
    // RGB to BT.601 studio-range YUV 4:2:0.
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        const float* p = f.At(x, y);
        float r = p[0] * 255, g = p[1] * 255, b = p[2] * 255;
        fr->data[0][y * fr->linesize[0] + x] =
            uint8_t(std::clamp(16 + 0.257f * r + 0.504f * g + 0.098f * b, 16.0f, 235.0f) + 0.5f);
      }
    for (int y = 0; y < kH / 2; y++)
      for (int x = 0; x < kW / 2; x++) {
        float r = 0, g = 0, b = 0;
        for (int k = 0; k < 4; k++) {
          const float* p = f.At(x * 2 + (k & 1), y * 2 + (k >> 1));
          // 63.75 is 255 / 4, so the four additions yield the average of a 2 by 2 block in the
          // range 0 to 255.
          r += p[0] * 63.75f;
          g += p[1] * 63.75f;
          b += p[2] * 63.75f;
        }
        fr->data[1][y * fr->linesize[1] + x] =
            uint8_t(std::clamp(128 - 0.148f * r - 0.291f * g + 0.439f * b, 16.0f, 240.0f) + 0.5f);
        fr->data[2][y * fr->linesize[2] + x] =
            uint8_t(std::clamp(128 + 0.439f * r - 0.368f * g - 0.071f * b, 16.0f, 240.0f) + 0.5f);
      }
    fr->pts = i;
    ok = ok && avcodec_send_frame(cc, fr) >= 0;
    drain();
  }
  if (ok) {
    // A null frame makes the encoder hand out the packets that it still holds.
    avcodec_send_frame(cc, nullptr);
    drain();
  }
  if (ok) ok = av_write_trailer(fmt) >= 0;
  av_packet_free(&pkt);
  av_frame_free(&fr);
  avcodec_free_context(&cc);
  if (fmt->pb) avio_closep(&fmt->pb);
  avformat_free_context(fmt);
  return ok;
}

}  // namespace ag
