// FFmpeg behind the movie decoder (see video.h).
#include "platform/engine/video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace plat::video {

void FrameDeleter::operator()(AVFrame* frame) const { av_frame_free(&frame); }

namespace {

struct FormatCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFreer {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFreer {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct DictFreer {
  void operator()(AVDictionary* d) const { av_dict_free(&d); }
};

constexpr std::size_t kAhead = 4;                // pictures the worker keeps ready
constexpr int kMaxBadPackets = 256;              // packets in a row that fail to decode
constexpr int kMaxPacketsPerPicture = 4096;      // packets read without a picture coming out
constexpr std::int64_t kDefaultFrameUs = 40000;  // 25 frames a second

bool SideOk(int n) { return n > 0 && n <= Decoder::kMaxSide; }

}  // namespace

struct Decoder::Impl {
  std::unique_ptr<AVFormatContext, FormatCloser> format;
  std::unique_ptr<AVCodecContext, CodecCloser> codec;
  std::unique_ptr<AVPacket, PacketFreer> packet;
  int stream = -1;
  std::int64_t frameUs = kDefaultFrameUs;
  int width = 0, height = 0;

  // Decoding state: the opening thread uses it first, then only the worker.
  bool draining = false;
  std::int64_t nextUs = 0;

  std::atomic<bool> quit{false};
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<Picture> ready;
  bool ended = false;
  std::thread worker;

  // Conversion state: the caller's thread only.
  std::unique_ptr<SwsContext, SwsFreer> sws;

  static int Interrupted(void* self) { return static_cast<Impl*>(self)->quit.load() ? 1 : 0; }

  // Reads packets until the decoder gives a picture; false at the end of the
  // stream or once the bounds on bad and empty packets are passed.
  bool DecodeOne(FramePtr& out) {
    FramePtr frame(av_frame_alloc());
    if (!frame) return false;
    int bad = 0, packets = 0;
    for (;;) {
      if (quit.load()) return false;
      int r = avcodec_receive_frame(codec.get(), frame.get());
      if (r == 0) {
        if (SideOk(frame->width) && SideOk(frame->height) && frame->format >= 0) {
          out = std::move(frame);
          return true;
        }
        av_frame_unref(frame.get());
        if (++bad > kMaxBadPackets) return false;
        continue;
      }
      if (r != AVERROR(EAGAIN) || draining) return false;
      if (++packets > kMaxPacketsPerPicture) return false;
      r = av_read_frame(format.get(), packet.get());
      if (r < 0) {
        // End of file or a read error: let the decoder hand out what it holds.
        draining = true;
        avcodec_send_packet(codec.get(), nullptr);
        continue;
      }
      if (packet->stream_index != stream) {
        av_packet_unref(packet.get());
        continue;
      }
      r = avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
      if (r < 0) {
        if (++bad > kMaxBadPackets) return false;
      } else {
        bad = 0;
      }
    }
  }

  // Display time by the stream's frame rate: the sum of the durations of
  // the pictures before. An MPEG stream has a fixed rate, and its program
  // stream timestamps are both sparse and off by a picture here and there,
  // so counting is exact where they are not, and a damaged timestamp cannot
  // stall or rush the movie.
  void Stamp(Picture& p) {
    p.timeUs = nextUs;
    int repeat = std::clamp(p.frame->repeat_pict, 0, 4);  // soft telecine holds a picture longer
    nextUs += frameUs + frameUs * repeat / 2;
  }

  void Work() {
    for (;;) {
      {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return quit.load() || ready.size() < kAhead; });
        if (quit.load()) return;
      }
      Picture p;
      bool ok = DecodeOne(p.frame);
      if (ok) Stamp(p);
      {
        std::lock_guard lock(mutex);
        if (ok) {
          ready.push_back(std::move(p));
        } else {
          ended = true;
        }
      }
      cv.notify_all();
      if (!ok) return;
    }
  }
};

Decoder::Decoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Decoder::~Decoder() {
  {
    // Under the lock: between the worker's test and its wait a bare store
    // and notify would be lost, and the join below would wait for ever.
    std::lock_guard lock(impl_->mutex);
    impl_->quit.store(true);
  }
  impl_->cv.notify_all();
  if (impl_->worker.joinable()) impl_->worker.join();
}

std::unique_ptr<Decoder> Decoder::Open(const std::string& utf8Path, OpenResult* result) {
  OpenResult dummy;
  OpenResult& res = result ? *result : dummy;

  std::error_code ec;
  auto status = std::filesystem::status(utf8Path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) {
    res = OpenResult::NotFound;
    return nullptr;
  }
  auto size = std::filesystem::file_size(utf8Path, ec);
  if (ec || size == 0 || size > kMaxFileBytes) {
    res = OpenResult::InvalidFormat;
    return nullptr;
  }

  auto impl = std::make_unique<Impl>();
  av_log_set_level(AV_LOG_FATAL);  // damaged files are expected; say nothing on stderr

  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) {
    res = OpenResult::InvalidFormat;
    return nullptr;
  }
  raw->interrupt_callback.callback = &Impl::Interrupted;
  raw->interrupt_callback.opaque = impl.get();
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "probesize", "5000000", 0);
  av_dict_set(&opts, "analyzeduration", "5000000", 0);
  av_dict_set(&opts, "format_whitelist", "mpeg,mpegvideo", 0);
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  std::unique_ptr<AVDictionary, DictFreer> optsOwner;
  // "file:" keeps a name with a colon from being read as another protocol.
  int r = avformat_open_input(&raw, ("file:" + utf8Path).c_str(), nullptr, &opts);
  optsOwner.reset(opts);
  if (r < 0) {
    res = OpenResult::InvalidFormat;
    return nullptr;
  }
  impl->format.reset(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) {
    res = OpenResult::InvalidFormat;
    return nullptr;
  }

  int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (index < 0) {
    res = OpenResult::Undecodable;
    return nullptr;
  }
  AVStream* st = raw->streams[index];
  AVCodecID id = st->codecpar->codec_id;
  if (id != AV_CODEC_ID_MPEG1VIDEO && id != AV_CODEC_ID_MPEG2VIDEO) {
    res = OpenResult::Undecodable;
    return nullptr;
  }
  for (unsigned i = 0; i < raw->nb_streams; ++i)
    if (static_cast<int>(i) != index) raw->streams[i]->discard = AVDISCARD_ALL;
  impl->stream = index;

  const AVCodec* dec = avcodec_find_decoder(id);
  impl->codec.reset(dec ? avcodec_alloc_context3(dec) : nullptr);
  if (!impl->codec || avcodec_parameters_to_context(impl->codec.get(), st->codecpar) < 0) {
    res = OpenResult::Undecodable;
    return nullptr;
  }
  impl->codec->thread_count = 1;  // the worker is the decoding thread
  if (avcodec_open2(impl->codec.get(), dec, nullptr) < 0) {
    res = OpenResult::Undecodable;
    return nullptr;
  }
  impl->packet.reset(av_packet_alloc());
  if (!impl->packet) {
    res = OpenResult::Undecodable;
    return nullptr;
  }

  AVRational rate = av_guess_frame_rate(raw, st, nullptr);
  if (rate.num > 0 && rate.den > 0) {
    double us = 1e6 * rate.den / rate.num;
    impl->frameUs = static_cast<std::int64_t>(std::lround(std::clamp(us, 1e6 / 120, 1e6)));
  }

  Picture first;
  if (!impl->DecodeOne(first.frame)) {
    res = OpenResult::Undecodable;
    return nullptr;
  }
  impl->Stamp(first);
  impl->width = first.frame->width;
  impl->height = first.frame->height;
  impl->ready.push_back(std::move(first));

  Impl* p = impl.get();
  impl->worker = std::thread([p] { p->Work(); });
  res = OpenResult::Ok;
  return std::unique_ptr<Decoder>(new Decoder(std::move(impl)));
}

int Decoder::Width() const { return impl_->width; }
int Decoder::Height() const { return impl_->height; }
std::int64_t Decoder::FrameDurationUs() const { return impl_->frameUs; }

bool Decoder::Next(Picture& out) {
  std::unique_lock lock(impl_->mutex);
  impl_->cv.wait(lock, [&] { return !impl_->ready.empty() || impl_->ended; });
  if (impl_->ready.empty()) return false;
  out = std::move(impl_->ready.front());
  impl_->ready.pop_front();
  lock.unlock();
  impl_->cv.notify_all();
  return true;
}

bool Decoder::Render(const Picture& picture, int width, int height, std::vector<std::uint32_t>& out) {
  const AVFrame* f = picture.frame.get();
  if (!f || !SideOk(width) || !SideOk(height)) return false;
  SwsContext* sws = sws_getCachedContext(impl_->sws.release(), f->width, f->height,
                                         static_cast<AVPixelFormat>(f->format), width, height, AV_PIX_FMT_RGB32,
                                         SWS_BILINEAR | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  impl_->sws.reset(sws);
  if (!sws) return false;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  std::uint8_t* dst[4] = {reinterpret_cast<std::uint8_t*>(pixels.data()), nullptr, nullptr, nullptr};
  int dstStride[4] = {width * 4, 0, 0, 0};
  if (sws_scale(sws, f->data, f->linesize, 0, f->height, dst, dstStride) <= 0) return false;
  for (auto& px : pixels) px |= 0xFF000000u;
  out.swap(pixels);
  return true;
}

}  // namespace plat::video
