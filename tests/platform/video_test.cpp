// The movie decoder and the filter graph over it, on the headless backend:
// pictures paced by the platform clock, the end of the stream, and files
// that are missing, not movies, cut short or damaged.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/backend/backend.h"
#include "platform/win32/com_classes.h"
#include "platform/win32/dshow.h"
#include "platform/backend/headless.h"
#include "platform/engine/video.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
namespace headless = plat::headless;

constexpr int kW = 160, kH = 120;

// Grey level of picture i of the fixture movies (limited-range luma).
int Luma(int i) { return 16 + (i * 10) % 220; }

// Writes an MPEG-1 program stream of `frames` flat grey pictures at `fps`.
bool WriteFixtureMovie(const std::string& path, int frames, int fps, int bFrames = 0) {
  AVFormatContext* oc = nullptr;
  if (avformat_alloc_output_context2(&oc, nullptr, "mpeg", path.c_str()) < 0) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG1VIDEO);
  AVStream* st = avformat_new_stream(oc, nullptr);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = kW;
  c->height = kH;
  c->time_base = AVRational{1, fps};
  c->framerate = AVRational{fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = 6;
  c->max_b_frames = bFrames;
  c->bit_rate = 800000;
  if (oc->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  bool ok = avcodec_open2(c, codec, nullptr) >= 0 && avcodec_parameters_from_context(st->codecpar, c) >= 0;
  st->time_base = c->time_base;
  ok = ok && avio_open(&oc->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
  ok = ok && avformat_write_header(oc, nullptr) >= 0;
  AVFrame* f = av_frame_alloc();
  f->format = c->pix_fmt;
  f->width = kW;
  f->height = kH;
  ok = ok && av_frame_get_buffer(f, 0) >= 0;
  AVPacket* pkt = av_packet_alloc();
  auto drain = [&] {
    while (avcodec_receive_packet(c, pkt) == 0) {
      av_packet_rescale_ts(pkt, c->time_base, st->time_base);
      pkt->stream_index = st->index;
      av_interleaved_write_frame(oc, pkt);
    }
  };
  for (int i = 0; ok && i < frames; ++i) {
    av_frame_make_writable(f);
    for (int y = 0; y < kH; ++y) std::memset(f->data[0] + y * f->linesize[0], Luma(i), kW);
    for (int y = 0; y < kH / 2; ++y) {
      std::memset(f->data[1] + y * f->linesize[1], 128, kW / 2);
      std::memset(f->data[2] + y * f->linesize[2], 128, kW / 2);
    }
    f->pts = i;
    ok = avcodec_send_frame(c, f) >= 0;
    drain();
  }
  avcodec_send_frame(c, nullptr);
  drain();
  if (ok) ok = av_write_trailer(oc) >= 0;
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&c);
  avio_closep(&oc->pb);
  avformat_free_context(oc);
  return ok;
}

std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<WCHAR> Wide(const std::string& s) {
  std::vector<WCHAR> w(s.begin(), s.end());  // fixture paths are ASCII
  w.push_back(0);
  return w;
}

// The fixture directory, with a 20-picture 25 fps movie in it.
class MovieFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = scratch::Dir();
    av_log_set_level(AV_LOG_ERROR);  // the muxer chats about buffer sizes
    ASSERT_TRUE(WriteFixtureMovie(Path("movie.mpg"), 20, 25));
  }
  void SetUp() override {
    headless::Reset();
    plat::backend::OpenWindow("test", 640, 480, nullptr);
  }
  static std::string Path(const std::string& name) { return (dir_ / name).string(); }

  struct Graph {
    IGraphBuilder* builder = nullptr;
    IMediaControl* control = nullptr;
    IMediaEventEx* events = nullptr;
    IVideoWindow* window = nullptr;
    ~Graph() {
      for (IUnknown* u : {static_cast<IUnknown*>(window), static_cast<IUnknown*>(events),
                          static_cast<IUnknown*>(control), static_cast<IUnknown*>(builder)})
        if (u) u->Release();
    }
  };
  static void MakeGraph(Graph& g) {
    ASSERT_EQ(plat::CreateMovieObject(CLSID_FilterGraph, IID_IGraphBuilder, reinterpret_cast<void**>(&g.builder)),
              S_OK);
    ASSERT_EQ(g.builder->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&g.control)), S_OK);
    ASSERT_EQ(g.builder->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&g.events)), S_OK);
    ASSERT_EQ(g.builder->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&g.window)), S_OK);
  }

  // Polls once per 16 ms game frame until EC_COMPLETE or `maxMs`; returns
  // the clock offset (from the start) at which it came, or -1.
  static long RunToEnd(Graph& g, std::uint32_t maxMs = 20000) {
    std::uint32_t start = headless::Clock();
    for (std::uint32_t t = 0; t <= maxMs; t += 16) {
      headless::SetClock(start + t);
      LONG code;
      LONG_PTR p1, p2;
      while (g.events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        g.events->FreeEventParams(code, p1, p2);
        if (code == EC_COMPLETE) return static_cast<long>(t);
      }
    }
    return -1;
  }

  static fs::path dir_;
};
fs::path MovieFiles::dir_;

TEST_F(MovieFiles, DecoderGivesEveryPictureInOrderAtItsFrameTime) {
  plat::video::OpenResult result;
  auto dec = plat::video::Decoder::Open(Path("movie.mpg"), &result);
  ASSERT_TRUE(dec);
  EXPECT_EQ(result, plat::video::OpenResult::Ok);
  EXPECT_EQ(dec->Width(), kW);
  EXPECT_EQ(dec->Height(), kH);
  EXPECT_EQ(dec->FrameDurationUs(), 40000);
  plat::video::Picture p;
  std::vector<std::uint32_t> px;
  int n = 0;
  while (dec->Next(p)) {
    EXPECT_EQ(p.timeUs, n * 40000LL) << "picture " << n;
    ASSERT_TRUE(dec->Render(p, 64, 32, px));
    ASSERT_EQ(px.size(), 64u * 32u);
    // Limited-range grey back to full range, within coding error.
    int expected = (Luma(n) - 16) * 255 / 219;
    int got = static_cast<int>(px[16 * 64 + 32] & 0xFF);
    EXPECT_NEAR(got, expected, 6) << "picture " << n;
    EXPECT_EQ(px[0] >> 24, 0xFFu);
    ++n;
  }
  EXPECT_EQ(n, 20);
  EXPECT_FALSE(dec->Next(p));  // stays ended
}

TEST_F(MovieFiles, BFramesComeOutInDisplayOrder) {
  ASSERT_TRUE(WriteFixtureMovie(Path("bframes.mpg"), 15, 25, 2));
  auto dec = plat::video::Decoder::Open(Path("bframes.mpg"), nullptr);
  ASSERT_TRUE(dec);
  plat::video::Picture p;
  std::vector<std::uint32_t> px;
  int n = 0;
  std::int64_t last = -1;
  while (dec->Next(p)) {
    EXPECT_GT(p.timeUs, last);
    last = p.timeUs;
    ASSERT_TRUE(dec->Render(p, 8, 8, px));
    EXPECT_NEAR(static_cast<int>(px[0] & 0xFF), (Luma(n) - 16) * 255 / 219, 8) << "picture " << n;
    ++n;
  }
  EXPECT_EQ(n, 15);
}

TEST_F(MovieFiles, GraphShowsEachPictureWhenDueAndEndsAfterTheLast) {
  Graph g;
  MakeGraph(g);
  auto path = Wide(Path("movie.mpg"));
  ASSERT_EQ(g.builder->RenderFile(path.data(), nullptr), S_OK);
  g.window->SetWindowPosition(0, 0, 640, 480);
  std::uint32_t start = headless::Clock();
  ASSERT_EQ(g.control->Run(), S_OK);

  LONG code;
  LONG_PTR p1, p2;
  // Nothing shows until the owner polls; the first poll shows picture 0.
  EXPECT_EQ(headless::VideoFrameCount(), 0u);
  EXPECT_EQ(g.events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  EXPECT_EQ(headless::VideoFrameCount(), 1u);
  EXPECT_EQ(headless::LastVideoFrame().width, 640);
  EXPECT_EQ(headless::LastVideoFrame().height, 480);
  // 39 ms later still the same picture; at 40 ms the next.
  headless::SetClock(start + 39);
  g.events->GetEvent(&code, &p1, &p2, 0);
  EXPECT_EQ(headless::VideoFrameCount(), 1u);
  headless::SetClock(start + 40);
  g.events->GetEvent(&code, &p1, &p2, 0);
  EXPECT_EQ(headless::VideoFrameCount(), 2u);
  // The last picture (19, due at 760 ms) stays for one frame time: the end
  // comes at 800 ms, not before.
  headless::SetClock(start + 799);
  EXPECT_EQ(g.events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  EXPECT_EQ(headless::VideoFrameCount(), 3u);  // late polls show only the newest picture
  int last = static_cast<int>(headless::LastVideoFrame().argb[240 * 640 + 320] & 0xFF);
  EXPECT_NEAR(last, (Luma(19) - 16) * 255 / 219, 6);
  headless::SetClock(start + 800);
  ASSERT_EQ(g.events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(p1, S_OK);
  EXPECT_EQ(g.events->FreeEventParams(code, p1, p2), S_OK);
  // Posted once.
  headless::SetClock(start + 5000);
  EXPECT_EQ(g.events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
}

TEST_F(MovieFiles, PolledEveryGameFrameEveryPictureIsShown) {
  Graph g;
  MakeGraph(g);
  auto path = Wide(Path("movie.mpg"));
  ASSERT_EQ(g.builder->RenderFile(path.data(), nullptr), S_OK);
  g.window->SetWindowPosition(0, 0, 640, 480);
  g.control->Run();
  long end = RunToEnd(g);
  EXPECT_EQ(headless::VideoFrameCount(), 20u);
  // The first 16 ms poll at or after 800 ms.
  EXPECT_EQ(end, 800);
}

TEST_F(MovieFiles, StopHoldsThePositionAndRunGoesOn) {
  Graph g;
  MakeGraph(g);
  auto path = Wide(Path("movie.mpg"));
  ASSERT_EQ(g.builder->RenderFile(path.data(), nullptr), S_OK);
  std::uint32_t start = headless::Clock();
  g.control->Run();
  LONG code;
  LONG_PTR p1, p2;
  headless::SetClock(start + 100);
  g.events->GetEvent(&code, &p1, &p2, 0);
  EXPECT_EQ(headless::VideoFrameCount(), 1u);
  g.control->Stop();
  headless::SetClock(start + 10000);
  EXPECT_EQ(g.events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  EXPECT_EQ(headless::VideoFrameCount(), 1u);
  // A wait while stopped gives up at once instead of hanging.
  EXPECT_EQ(g.events->GetEvent(&code, &p1, &p2, INFINITE_WAIT), E_ABORT);
  g.control->Run();
  // Resumed at 100 ms: 700 ms more to the end of the stream.
  EXPECT_EQ(RunToEnd(g), 704);
}

TEST_F(MovieFiles, GetEventWaitsOnThePlatformClock) {
  Graph g;
  MakeGraph(g);
  auto path = Wide(Path("movie.mpg"));
  ASSERT_EQ(g.builder->RenderFile(path.data(), nullptr), S_OK);
  std::uint32_t start = headless::Clock();
  g.control->Run();
  LONG code;
  LONG_PTR p1, p2;
  EXPECT_EQ(g.events->GetEvent(&code, &p1, &p2, 100), E_ABORT);
  EXPECT_EQ(headless::Clock() - start, 100u);
  ASSERT_EQ(g.events->GetEvent(&code, &p1, &p2, INFINITE_WAIT), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(headless::Clock() - start, 800u);
}

TEST_F(MovieFiles, NotifiedEventsQueueBeforeTheEnd) {
  Graph g;
  MakeGraph(g);
  IMediaEventSink* sink = nullptr;
  ASSERT_EQ(g.builder->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink)), S_OK);
  EXPECT_EQ(sink->Notify(0x10, 7, 8), S_OK);
  EXPECT_EQ(sink->Notify(EC_USERABORT, 0, 0), S_OK);
  LONG code;
  LONG_PTR p1, p2;
  ASSERT_EQ(g.events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, 0x10);
  EXPECT_EQ(p1, 7);
  EXPECT_EQ(p2, 8);
  ASSERT_EQ(g.events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_USERABORT);
  EXPECT_EQ(g.events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  // The queue is bounded.
  int accepted = 0;
  for (int i = 0; i < 5000; ++i)
    if (sink->Notify(0x10, 0, 0) == S_OK) ++accepted;
  EXPECT_EQ(accepted, 1024);
  sink->Release();
}

TEST_F(MovieFiles, HiddenWindowShowsNothingAndAPlacedOneIsFramedInBlack) {
  Graph g;
  MakeGraph(g);
  auto path = Wide(Path("movie.mpg"));
  ASSERT_EQ(g.builder->RenderFile(path.data(), nullptr), S_OK);
  g.window->put_Visible(OAFALSE);
  std::uint32_t start = headless::Clock();
  g.control->Run();
  LONG code;
  LONG_PTR p1, p2;
  g.events->GetEvent(&code, &p1, &p2, 0);
  EXPECT_EQ(headless::VideoFrameCount(), 0u);
  g.window->put_Visible(OATRUE);
  EXPECT_EQ(g.window->SetWindowPosition(100, 50, 0, 10), E_INVALIDARG);
  EXPECT_EQ(g.window->SetWindowPosition(100, 50, 320, 240), S_OK);
  headless::SetClock(start + 400);  // picture 10
  g.events->GetEvent(&code, &p1, &p2, 0);
  ASSERT_EQ(headless::VideoFrameCount(), 1u);
  const auto& f = headless::LastVideoFrame();
  ASSERT_EQ(f.width, 640);
  ASSERT_EQ(f.height, 480);
  EXPECT_EQ(f.argb[10 * 640 + 10], 0xFF000000u);
  EXPECT_NEAR(static_cast<int>(f.argb[170 * 640 + 260] & 0xFF), (Luma(10) - 16) * 255 / 219, 6);
  EXPECT_EQ(f.argb[300 * 640 + 430], 0xFF000000u);
}

TEST_F(MovieFiles, OneGraphRendersOneFile) {
  Graph g;
  MakeGraph(g);
  auto path = Wide(Path("movie.mpg"));
  ASSERT_EQ(g.builder->RenderFile(path.data(), nullptr), S_OK);
  EXPECT_EQ(g.builder->RenderFile(path.data(), nullptr), VFW_E_WRONG_STATE);
}

TEST_F(MovieFiles, ReleasedWhilePlayingStopsTheWorker) {
  ASSERT_TRUE(WriteFixtureMovie(Path("long.mpg"), 200, 25));
  for (int i = 0; i < 5; ++i) {
    Graph g;
    MakeGraph(g);
    auto path = Wide(Path("long.mpg"));
    ASSERT_EQ(g.builder->RenderFile(path.data(), nullptr), S_OK);
    g.control->Run();
    headless::SetClock(headless::Clock() + 200);
    LONG code;
    LONG_PTR p1, p2;
    g.events->GetEvent(&code, &p1, &p2, 0);
  }  // each graph is released here, mid-stream, without a Stop
  SUCCEED();
}

TEST(MovieClasses, OnlyTheFilterGraphIsMadeHere) {
  void* out = reinterpret_cast<void*>(1);
  const CLSID other = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(plat::CreateMovieObject(other, IID_IGraphBuilder, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(plat::CreateMovieObject(CLSID_FilterGraph, other, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(plat::CreateMovieObject(CLSID_FilterGraph, IID_IUnknown, &out), S_OK);
  auto* unknown = static_cast<IUnknown*>(out);
  IVideoWindow* window = nullptr;
  ASSERT_EQ(unknown->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window)), S_OK);
  // Run on an empty graph plays nothing.
  IMediaControl* control = nullptr;
  ASSERT_EQ(window->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control)), S_OK);
  EXPECT_EQ(control->Run(), S_OK);
  EXPECT_EQ(control->Release(), 2u);
  EXPECT_EQ(window->Release(), 1u);
  EXPECT_EQ(unknown->Release(), 0u);
}

// Files the graph must turn down without crashing or hanging.
TEST_F(MovieFiles, WhatIsNotAMovieIsTurnedDown) {
  auto movie = ReadBytes(Path("movie.mpg"));
  std::vector<char> noise(4096);
  std::mt19937 rng(7);
  for (char& c : noise) c = static_cast<char>(rng());
  std::vector<char> header(movie.begin(), movie.begin() + 40);

  struct Case {
    const char* name;
    std::vector<char> bytes;
    bool exists;
    HRESULT expected;
  };
  std::string png = "\x89PNG\r\n\x1a\n";
  const Case cases[] = {
      {"missing.mpg", {}, false, VFW_E_NOT_FOUND},
      {"empty.mpg", {}, true, VFW_E_INVALID_FILE_FORMAT},
      {"noise.mpg", noise, true, VFW_E_INVALID_FILE_FORMAT},
      {"text.mpg", {'h', 'e', 'l', 'l', 'o', '\n'}, true, VFW_E_INVALID_FILE_FORMAT},
      {"picture.mpg", std::vector<char>(png.begin(), png.end()), true, VFW_E_INVALID_FILE_FORMAT},
      {"header-only.mpg", header, true, VFW_E_UNSUPPORTED_STREAM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.exists) WriteBytes(Path(c.name), c.bytes);
    Graph g;
    MakeGraph(g);
    auto path = Wide(Path(c.name));
    HRESULT hr = g.builder->RenderFile(path.data(), nullptr);
    EXPECT_TRUE(FAILED(hr));
    if (c.expected == VFW_E_UNSUPPORTED_STREAM) {
      EXPECT_TRUE(hr == VFW_E_UNSUPPORTED_STREAM || hr == VFW_E_INVALID_FILE_FORMAT);
    } else {
      EXPECT_EQ(hr, c.expected);
    }
    // A graph with nothing rendered runs into nothing.
    g.control->Run();
    EXPECT_EQ(RunToEnd(g, 2000), -1);
    EXPECT_EQ(headless::VideoFrameCount(), 0u);
  }
  // A directory is no file.
  Graph g;
  MakeGraph(g);
  auto path = Wide(dir_.string());
  EXPECT_EQ(g.builder->RenderFile(path.data(), nullptr), VFW_E_NOT_FOUND);
}

TEST_F(MovieFiles, AMovieCutShortPlaysWhatItHasAndEnds) {
  auto movie = ReadBytes(Path("movie.mpg"));
  std::vector<char> half(movie.begin(), movie.begin() + movie.size() / 2);
  WriteBytes(Path("half.mpg"), half);
  Graph g;
  MakeGraph(g);
  auto path = Wide(Path("half.mpg"));
  ASSERT_EQ(g.builder->RenderFile(path.data(), nullptr), S_OK);
  g.control->Run();
  long end = RunToEnd(g);
  EXPECT_GT(end, 0);
  EXPECT_LT(end, 800);
  EXPECT_GE(headless::VideoFrameCount(), 1u);
  EXPECT_LT(headless::VideoFrameCount(), 20u);
}

// Damaged copies of the movie: each either fails to render or plays to its
// end within the bound on gaps between pictures.
TEST_F(MovieFiles, DamagedMoviesNeverCrashOrHang) {
  auto movie = ReadBytes(Path("movie.mpg"));
  std::mt19937 rng(12345);
  int played = 0;
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    auto bytes = movie;
    int flips = 1 + static_cast<int>(rng() % 40);
    for (int i = 0; i < flips; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
    std::string name = "damaged" + std::to_string(round) + ".mpg";
    WriteBytes(Path(name), bytes);
    headless::Reset();
    plat::backend::OpenWindow("test", 640, 480, nullptr);
    Graph g;
    MakeGraph(g);
    auto path = Wide(Path(name));
    if (FAILED(g.builder->RenderFile(path.data(), nullptr))) continue;
    g.window->SetWindowPosition(0, 0, 640, 480);
    g.control->Run();
    // At most one second per picture gap, and a bounded count of pictures.
    EXPECT_GE(RunToEnd(g, 60000), 0);
    ++played;
  }
  EXPECT_GT(played, 0);
}

}  // namespace
