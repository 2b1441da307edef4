#include "platform/qt/WaylandFramePresenter.h"

#ifdef GLIMMER_HAVE_WAYLAND

#include <unistd.h>
#include <wayland-client.h>

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <deque>
#include <qpa/qplatformnativeinterface.h>
#include <vector>

#include "gfx/PixelHold.h"
#include "gfx/PixelMemory.h"

namespace glimmer {

namespace {

QPlatformNativeInterface* NativeInterface() {
  if (!QGuiApplication::platformName().startsWith("wayland")) return nullptr;
  return QGuiApplication::platformNativeInterface();
}

// The compositor's wl_shm, bound through a registry on a queue of its own
// so that nothing of Qt's is dispatched meanwhile; it then moves to the
// default queue, where Qt's main thread dispatches (it has no events we use).
wl_shm* BindShm(wl_display* display) {
  wl_event_queue* queue = wl_display_create_queue(display);
  if (queue == nullptr) return nullptr;
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  struct Found {
    uint32_t Name = 0;
  } found;
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
        if (std::strcmp(interface, wl_shm_interface.name) == 0) static_cast<Found*>(data)->Name = name;
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry_add_listener(registry, &listener, &found);
  wl_shm* shm = nullptr;
  if (wl_display_roundtrip_queue(display, queue) >= 0 && found.Name != 0) {
    shm = static_cast<wl_shm*>(wl_registry_bind(registry, found.Name, &wl_shm_interface, 1));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(shm), nullptr);
  }
  wl_registry_destroy(registry);
  wl_event_queue_destroy(queue);
  return shm;
}

}  // namespace

// The compositor's shm, the buffers made over blocks, and the frames on
// their way. Everything here runs on the main thread: the buffers and frame
// callbacks live on the display's default queue, which Qt dispatches there.
class WaylandFramePresenter::Connection {
 public:
  Connection(QWindow& window, wl_display* display, wl_shm* shm) : window_(&window), display_(display), shm_(shm) {
    // A compositor that stops drawing the surface (hidden, another output
    // off) sends no frame callbacks, and a headless sway busy drawing a 4K
    // output with pixman missed some: a frame counts as read after three
    // periods of a 60 Hz display, so that no one waits for one for ever and a
    // slow or silent compositor slows the transitions' showing no more.
    giveUp_.setSingleShot(true);
    giveUp_.setInterval(kGiveUpMs);
    QObject::connect(&giveUp_, &QTimer::timeout, [this] { RunThrough(nullptr); });
  }

  // The surface keeps the last frame; its buffer may be destroyed only once
  // the compositor has let go of it, which no one waits for now: the memory
  // behind it stays as it is until the process ends or frees it.
  ~Connection() {
    RunThrough(nullptr);
    for (Buffer& b : buffers_) {
      if (b.Busy) LetGoPixels(b.Base);
      wl_buffer_destroy(b.Object);
    }
    wl_shm_destroy(shm_);
    wl_display_flush(display_);
  }

  bool Present(const Bitmap32& frame, const Rect& area, std::function<void()>& read) {
    wl_surface* surface = Surface();
    if (surface == nullptr) return false;
    const Rect r = Intersect(area, frame.BoundsRect());
    const int scale = Scale();
    if (r.IsEmpty() || scale < 1 || frame.Width() % scale != 0 || frame.Height() % scale != 0) return false;
    const auto version = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(surface));
    if (scale > 1 && version < WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) return false;
    // The caller leaves the frame unchanged until its read runs.
    const std::optional<SharedPixelBlock> block = SharePixelBlock(frame.Bits());
    if (!block || block->Bytes < static_cast<size_t>(frame.Stride()) * frame.Height() ||
        block->Bytes > static_cast<size_t>(INT32_MAX))
      return false;
    DestroyGone();
    Buffer* buffer = BufferFor(frame, *block);
    if (buffer == nullptr) return false;

    wl_surface_attach(surface, buffer->Object, 0, 0);
    if (version >= WL_SURFACE_SET_BUFFER_SCALE_SINCE_VERSION) wl_surface_set_buffer_scale(surface, scale);
    // Another buffer than the last (or one Qt attached meanwhile) may
    // differ anywhere: the compositor takes it whole.
    const bool same = buffer->Object == lastBuffer_ && surface == lastSurface_ && scale == lastScale_;
    const Rect damage = same ? r : frame.BoundsRect();
    if (version >= WL_SURFACE_DAMAGE_BUFFER_SINCE_VERSION) {
      wl_surface_damage_buffer(surface, damage.Left, damage.Top, damage.Width(), damage.Height());
    } else {
      const int left = damage.Left / scale, top = damage.Top / scale;
      wl_surface_damage(surface, left, top, (damage.Right + scale - 1) / scale - left,
                        (damage.Bottom + scale - 1) / scale - top);
    }
    wl_callback* done = wl_surface_frame(surface);
    static const wl_callback_listener listener = {[](void* data, wl_callback* callback, uint32_t) {
      static_cast<Connection*>(data)->RunThrough(callback);
    }};
    wl_callback_add_listener(done, &listener, this);
    wl_surface_commit(surface);
    if (!same)
      for (Buffer& b : buffers_)
        if (b.Busy && b.Object == lastBuffer_ && &b != buffer) ReplacedPixels(b.Base);
    HoldPixels(buffer->Base);
    buffer->Busy = true;
    lastBuffer_ = buffer->Object;
    lastSurface_ = surface;
    lastScale_ = scale;
    pending_.push_back(Pending{done, std::move(read)});
    // A lost connection sends nothing back (and Qt ends the program). The
    // reads run later: the caller may hold what they take.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      QMetaObject::invokeMethod(&giveUp_, [this] { RunThrough(nullptr); }, Qt::QueuedConnection);
    } else if (!giveUp_.isActive()) {
      giveUp_.start();
    }
    return true;
  }

 private:
  static constexpr int kGiveUpMs = 50;
  // Buffers kept; the screen is double-buffered at most, and each buffer
  // keeps its block's memory alive in the compositor.
  static constexpr size_t kMaxBuffers = 4;

  struct Buffer {
    const void* Base;
    uint64_t Block;
    int Width, Height, Stride;
    wl_buffer* Object;
    bool Busy;  // attached, and not yet released by the compositor
    bool Gone;  // to be destroyed once released
    uint64_t LastUse;
  };
  struct Pending {
    wl_callback* Done;
    std::function<void()> Read;
  };

  // The window's surface now: Qt makes a new one each time the window is
  // shown and destroys it when hidden.
  wl_surface* Surface() const {
    QPlatformNativeInterface* native = NativeInterface();
    if (!window_ || native == nullptr || window_->handle() == nullptr) return nullptr;
    return static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window_));
  }

  // Frame pixels per surface unit; 0 where that is not a whole number.
  int Scale() const {
    const double ratio = window_ ? window_->devicePixelRatio() : 1.0;
    const double whole = std::round(ratio);
    return std::abs(ratio - whole) < 1e-6 ? static_cast<int>(whole) : 0;
  }

  Buffer* BufferFor(const Bitmap32& frame, const SharedPixelBlock& block) {
    ++uses_;
    for (Buffer& b : buffers_)
      if (!b.Gone && b.Block == block.Id && b.Width == frame.Width() && b.Height == frame.Height() &&
          b.Stride == frame.Stride()) {
        b.LastUse = uses_;
        return &b;
      }
    if (block.Id == refused_) return nullptr;
    if (Live() >= kMaxBuffers) {
      Buffer* oldest = nullptr;
      for (Buffer& b : buffers_)
        if (!b.Gone && (oldest == nullptr || b.LastUse < oldest->LastUse)) oldest = &b;
      Retire(*oldest);
    }
    const int fd = DuplicatePixelBlockFd(frame.Bits(), block.Id);
    if (fd < 0) {
      refused_ = block.Id;
      return nullptr;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int32_t>(block.Bytes));
    wl_buffer* object = wl_shm_pool_create_buffer(pool, 0, frame.Width(), frame.Height(), frame.Stride(),
                                                  WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the compositor's mapping of the pool.
    wl_shm_pool_destroy(pool);
    close(fd);
    static const wl_buffer_listener listener = {
        [](void* data, wl_buffer* object) { static_cast<Connection*>(data)->Released(object); }};
    wl_buffer_add_listener(object, &listener, this);
    buffers_.push_back(Buffer{frame.Bits(), block.Id, frame.Width(), frame.Height(), frame.Stride(), object, false,
                              false, uses_});
    return &buffers_.back();
  }

  size_t Live() const {
    size_t n = 0;
    for (const Buffer& b : buffers_) n += b.Gone ? 0 : 1;
    return n;
  }

  // A buffer the compositor still holds is destroyed on its release: before
  // that, its memory may still be read.
  void Retire(Buffer& b) {
    b.Gone = true;
    if (b.Object == lastBuffer_) lastBuffer_ = nullptr;
    std::erase_if(buffers_, [](const Buffer& x) {
      if (!x.Gone || x.Busy) return false;
      wl_buffer_destroy(x.Object);
      return true;
    });
  }

  // Buffers whose block was freed: the compositor's mapping would keep its
  // memory alive.
  void DestroyGone() {
    for (Buffer& b : buffers_) {
      const std::optional<SharedPixelBlock> block = FindSharedPixelBlock(b.Base);
      if (!block || block->Id != b.Block) b.Gone = true;
    }
    std::erase_if(buffers_, [this](const Buffer& x) {
      if (!x.Gone || x.Busy) return false;
      if (x.Object == lastBuffer_) lastBuffer_ = nullptr;
      wl_buffer_destroy(x.Object);
      return true;
    });
  }

  void Released(wl_buffer* object) {
    for (Buffer& b : buffers_)
      if (b.Object == object && b.Busy) {
        b.Busy = false;
        LetGoPixels(b.Base);
      }
    std::erase_if(buffers_, [object](const Buffer& x) {
      if (x.Object != object || !x.Gone) return false;
      wl_buffer_destroy(x.Object);
      return true;
    });
  }

  // The compositor has shown the frame of done, and so every frame before
  // it; nullptr: every frame on its way.
  void RunThrough(wl_callback* done) {
    bool found = done == nullptr;
    for (const Pending& p : pending_) found = found || p.Done == done;
    if (!found) return;
    while (!pending_.empty()) {
      Pending p = std::move(pending_.front());
      pending_.pop_front();
      wl_callback_destroy(p.Done);
      if (p.Read) p.Read();
      if (p.Done == done) break;
    }
    if (pending_.empty()) {
      giveUp_.stop();
    } else {
      giveUp_.start();
    }
  }

  QPointer<QWindow> window_;
  wl_display* display_;
  wl_shm* shm_;
  QTimer giveUp_;
  std::vector<Buffer> buffers_;
  std::deque<Pending> pending_;
  wl_buffer* lastBuffer_ = nullptr;
  wl_surface* lastSurface_ = nullptr;
  int lastScale_ = 0;
  uint64_t uses_ = 0;
  uint64_t refused_ = 0;
};

std::unique_ptr<WaylandFramePresenter> WaylandFramePresenter::Create(QWindow& window) {
  QPlatformNativeInterface* native = NativeInterface();
  if (native == nullptr) return nullptr;
  auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  // The window's surface may come only when it is shown: each frame asks.
  if (display == nullptr) return nullptr;
  wl_shm* shm = BindShm(display);
  if (shm == nullptr) return nullptr;
  return std::unique_ptr<WaylandFramePresenter>(
      new WaylandFramePresenter(std::make_unique<Connection>(window, display, shm)));
}

WaylandFramePresenter::WaylandFramePresenter(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

WaylandFramePresenter::~WaylandFramePresenter() = default;

bool WaylandFramePresenter::Present(const Bitmap32& frame, const Rect& area, std::function<void()> read) {
  return connection_->Present(frame, area, read);
}

}  // namespace glimmer

#else  // no Wayland client library: frames are shown by copying

namespace glimmer {

class WaylandFramePresenter::Connection {};

std::unique_ptr<WaylandFramePresenter> WaylandFramePresenter::Create(QWindow&) { return nullptr; }

WaylandFramePresenter::WaylandFramePresenter(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

WaylandFramePresenter::~WaylandFramePresenter() = default;

bool WaylandFramePresenter::Present(const Bitmap32&, const Rect&, std::function<void()>) { return false; }

}  // namespace glimmer

#endif
