#include "platform/qt/XcbFramePresenter.h"

#ifdef GLIMMER_HAVE_XCB_SHM

#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QSocketNotifier>
#include <cstdlib>
#include <deque>
#include <vector>

#include "gfx/PixelMemory.h"

namespace glimmer {

namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <class T>
Reply<T> Own(T* reply) {
  return Reply<T>(reply, &std::free);
}

// Whether pixels of this depth and visual are our bitmaps' bytes as they
// stand: 32 bits per pixel, blue in the low byte, little-endian, and 24 bits
// of colour (a depth-32 window would take our alpha bytes, often 0, as its
// transparency).
bool TakesOurPixels(const xcb_setup_t* setup, uint8_t depth, xcb_visualid_t visual) {
  if (depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  bool format = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0; xcb_format_next(&it))
    if (it.data->depth == depth) format = it.data->bits_per_pixel == 32;
  if (!format) return false;
  for (auto screen = xcb_setup_roots_iterator(setup); screen.rem > 0; xcb_screen_next(&screen))
    for (auto d = xcb_screen_allowed_depths_iterator(screen.data); d.rem > 0; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
        if (v.data->visual_id == visual)
          return v.data->red_mask == 0xFF0000u && v.data->green_mask == 0xFF00u && v.data->blue_mask == 0xFFu;
  return false;
}

// a at or before b in the connection's 32-bit sequence numbers, which wrap.
bool NotAfter(uint32_t a, uint32_t b) { return static_cast<int32_t>(b - a) >= 0; }

}  // namespace

// The connection, its window and the segments attached to it.
class XcbFramePresenter::Connection {
 public:
  Connection(xcb_connection_t* c, xcb_window_t window, uint8_t completion)
      : c_(c), window_(window), completion_(completion), gc_(xcb_generate_id(c)) {
    const uint32_t noExposures = 0;
    xcb_create_gc(c_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    xcb_flush(c_);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { Drain(); });
  }

  // Waits until the server has done with every put, so that no pixels are
  // read after their callbacks ran.
  ~Connection() {
    notifier_.reset();
    if (!xcb_connection_has_error(c_)) free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    RunAll();
    xcb_disconnect(c_);
  }

  bool Present(const Bitmap32& frame, const Rect& area, std::function<void()>& read) {
    if (xcb_connection_has_error(c_)) return false;
    const Rect r = Intersect(area, frame.BoundsRect());
    if (r.IsEmpty() || frame.Width() > kMaxSide || frame.Height() > kMaxSide) return false;
    // The caller leaves the frame unchanged until its read runs.
    const std::optional<SharedPixelBlock> block = SharePixelBlock(frame.Bits());
    if (!block || block->Bytes < static_cast<size_t>(frame.Stride()) * frame.Height()) return false;
    DetachGone();
    const xcb_shm_seg_t seg = SegmentFor(frame.Bits(), *block);
    if (seg == 0) return false;
    const xcb_void_cookie_t put = xcb_shm_put_image(
        c_, window_, gc_, static_cast<uint16_t>(frame.Width()), static_cast<uint16_t>(frame.Height()),
        static_cast<uint16_t>(r.Left), static_cast<uint16_t>(r.Top), static_cast<uint16_t>(r.Width()),
        static_cast<uint16_t>(r.Height()), static_cast<int16_t>(r.Left), static_cast<int16_t>(r.Top), 24,
        XCB_IMAGE_FORMAT_Z_PIXMAP, 1, seg, 0);
    if (xcb_flush(c_) <= 0) {
      Lost();
      return false;
    }
    pending_.push_back(Pending{put.sequence, std::move(read)});
    return true;
  }

 private:
  // Largest side a put request can describe (its positions are 16-bit signed).
  static constexpr int kMaxSide = 0x7FFF;
  // Segments kept attached; the screen is double-buffered at most, and each
  // attached segment keeps its block's memory alive in the server.
  static constexpr size_t kMaxSegments = 4;

  struct Segment {
    const void* Base;
    uint64_t Block;
    xcb_shm_seg_t Seg;
    uint64_t LastUse;
  };
  struct Pending {
    uint32_t Sequence;
    std::function<void()> Read;
  };

  // The segment of block, attached now if need be; 0 when the server refused it.
  xcb_shm_seg_t SegmentFor(const void* base, const SharedPixelBlock& block) {
    ++uses_;
    for (Segment& s : segments_)
      if (s.Block == block.Id) {
        s.LastUse = uses_;
        return s.Seg;
      }
    if (block.Id == refused_) return 0;
    if (segments_.size() >= kMaxSegments) {
      auto oldest = segments_.begin();
      for (auto it = segments_.begin(); it != segments_.end(); ++it)
        if (it->LastUse < oldest->LastUse) oldest = it;
      xcb_shm_detach(c_, oldest->Seg);
      segments_.erase(oldest);
    }
    const int fd = DuplicatePixelBlockFd(base, block.Id);
    if (fd < 0) return 0;
    const xcb_shm_seg_t seg = xcb_generate_id(c_);
    // xcb closes the descriptor once sent.
    xcb_generic_error_t* error = xcb_request_check(c_, xcb_shm_attach_fd_checked(c_, seg, fd, 1));
    // The round trip may have queued completions the socket will not announce.
    QMetaObject::invokeMethod(notifier_.get(), [this] { Drain(); }, Qt::QueuedConnection);
    if (error != nullptr || xcb_connection_has_error(c_)) {
      free(error);
      refused_ = block.Id;
      return 0;
    }
    segments_.push_back(Segment{base, block.Id, seg, uses_});
    return seg;
  }

  // Segments whose block was freed: the server's mapping would keep its
  // memory alive.
  void DetachGone() {
    std::erase_if(segments_, [this](const Segment& s) {
      const std::optional<SharedPixelBlock> block = FindSharedPixelBlock(s.Base);
      if (block && block->Id == s.Block) return false;
      xcb_shm_detach(c_, s.Seg);
      return true;
    });
  }

  void Drain() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
      Handle(event);
      free(event);
    }
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(c_)) {
      Handle(event);
      free(event);
    }
    if (xcb_connection_has_error(c_)) return Lost();
    DetachGone();
    xcb_flush(c_);
  }

  // A completion or an error carries the number of the request the server
  // has just done; it does requests in order, so every put up to it is read
  // (or failed).
  void Handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7F;
    if (type == 0 || type == completion_) RunThrough(event->full_sequence);
  }

  void RunThrough(uint32_t sequence) {
    while (!pending_.empty() && NotAfter(pending_.front().Sequence, sequence)) {
      std::function<void()> read = std::move(pending_.front().Read);
      pending_.pop_front();
      if (read) read();
    }
  }

  void RunAll() {
    while (!pending_.empty()) {
      std::function<void()> read = std::move(pending_.front().Read);
      pending_.pop_front();
      if (read) read();
    }
  }

  // Nothing more will come from the server: no one may wait for it.
  void Lost() {
    if (notifier_) notifier_->setEnabled(false);
    segments_.clear();
    RunAll();
  }

  xcb_connection_t* c_;
  xcb_window_t window_;
  uint8_t completion_;
  xcb_gcontext_t gc_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::vector<Segment> segments_;
  std::deque<Pending> pending_;
  uint64_t uses_ = 0;
  uint64_t refused_ = 0;
};

std::unique_ptr<XcbFramePresenter> XcbFramePresenter::Create(const char* displayName, uint32_t window) {
  xcb_connection_t* c = xcb_connect(displayName, nullptr);
  auto refuse = [c] {
    xcb_disconnect(c);
    return nullptr;
  };
  if (xcb_connection_has_error(c)) return refuse();
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || !shm->present) return refuse();
  const auto version = Own(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
  if (!version || version->major_version < 1 || (version->major_version == 1 && version->minor_version < 2))
    return refuse();
  const auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  const auto attributes = Own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
  if (!geometry || !attributes || !TakesOurPixels(xcb_get_setup(c), geometry->depth, attributes->visual))
    return refuse();
  const uint8_t completion = shm->first_event + XCB_SHM_COMPLETION;
  return std::unique_ptr<XcbFramePresenter>(
      new XcbFramePresenter(std::make_unique<Connection>(c, window, completion)));
}

XcbFramePresenter::XcbFramePresenter(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

XcbFramePresenter::~XcbFramePresenter() = default;

bool XcbFramePresenter::Present(const Bitmap32& frame, const Rect& area, std::function<void()> read) {
  return connection_->Present(frame, area, read);
}

}  // namespace glimmer

#else  // no xcb-shm: frames are shown by copying

namespace glimmer {

class XcbFramePresenter::Connection {};

std::unique_ptr<XcbFramePresenter> XcbFramePresenter::Create(const char*, uint32_t) { return nullptr; }

XcbFramePresenter::XcbFramePresenter(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

XcbFramePresenter::~XcbFramePresenter() = default;

bool XcbFramePresenter::Present(const Bitmap32&, const Rect&, std::function<void()>) { return false; }

}  // namespace glimmer

#endif
