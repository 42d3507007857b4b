/*
 * Copies a rectangle of 32-bit pixels from client memory to an X window. Present clips the
 * rectangle and then takes one of two ways: through a shared memory segment the server reads
 * directly, or in bands through the socket. Two segments are used in turn, each with a fence that
 * must be answered before its memory is written again or released. When a segment cannot be set
 * up, shared memory is switched off for the life of the presenter and the same call goes on
 * through the socket.
 */
#include "os/x11/X11Present.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/Debug.h"
#include "os/x11/X11Connection.h"
#include "os/x11/X11Reply.h"

namespace os::x11 {

namespace {

// A shared segment the server reads from; Fence answers once the server has done with
// the last request that used it.
struct TSegment {
  // Nonzero only while the server may be attached to the segment, as Release detaches by it.
  xcb_shm_seg_t Id = 0;
  uint8_t* Memory = nullptr;
  size_t Size = 0;
  xcb_get_input_focus_cookie_t Fence{};
  // Set while the reply to Fence has not been collected; each fence is collected once.
  bool Pending = false;
};

// Packs the rectangle's rows at Dest without gaps, so Dest needs width × height × 4 bytes. Stride
// is in bytes and may exceed the row's width. The pixels go through memcpy, so neither side has to
// be aligned.
void CopyRows(uint8_t* Dest, const uint32_t* Pixels, int32_t Stride, const RECT& Rect, bool Swap) {
  const auto width = static_cast<size_t>(Rect.right - Rect.left);
  const auto* source = reinterpret_cast<const uint8_t*>(Pixels);
  for (int32_t y = Rect.top; y < Rect.bottom; ++y) {
    const uint8_t* row = source + static_cast<ptrdiff_t>(y) * Stride + static_cast<ptrdiff_t>(Rect.left) * 4;
    if (!Swap) {
      std::memcpy(Dest, row, width * 4);
    } else {
      for (size_t x = 0; x < width; ++x) {
        uint32_t pixel;
        std::memcpy(&pixel, row + x * 4, 4);
        // Reverses the four bytes: 0x00112233 becomes 0x33221100.
        pixel = __builtin_bswap32(pixel);
        std::memcpy(Dest + x * 4, &pixel, 4);
      }
    }
    Dest += width * 4;
  }
}

}  // namespace

struct TX11Presenter::Impl {
  xcb_connection_t* Connection;
  uint32_t Root;
  bool Shm;
  bool Swap;  // the server wants the other byte order
  std::array<TSegment, 2> Segments{};
  // The segment the next Take uses; it alternates between 0 and 1.
  size_t Next = 0;
  std::array<xcb_gcontext_t, 2> Contexts{};  // depth 24, depth 32
  // Scratch memory of the socket path, kept between calls to save allocations.
  std::vector<uint8_t> Band;

  // A graphics context works only with drawables of the depth it was made for, so there is one for
  // depth 32 and one for the other case. Each is created on first use and then shared by later
  // windows of that depth.
  xcb_gcontext_t ContextFor(uint32_t Window, uint8_t Depth) {
    xcb_gcontext_t& context = Contexts[Depth == 32 ? 1 : 0];
    if (!context) {
      context = xcb_generate_id(Connection);
      const uint32_t values[] = {0};
      xcb_create_gc(Connection, context, Window, XCB_GC_GRAPHICS_EXPOSURES, values);
    }
    return context;
  }

  // Waits first, so the memory is not unmapped under a pending request, and leaves the slot empty
  // for reuse. An empty slot passes through without effect.
  void Release(TSegment& Segment) {
    Wait(Segment);
    if (Segment.Id) xcb_shm_detach(Connection, Segment.Id);
    if (Segment.Memory) munmap(Segment.Memory, Segment.Size);
    Segment = TSegment{};
  }

  void Wait(TSegment& Segment) {
    if (!Segment.Pending) return;
    // The server answers requests in order, so this reply means that the image request sent before
    // it has been carried out. The content of the reply does not matter.
    TReply<xcb_get_input_focus_reply_t>(xcb_get_input_focus_reply(Connection, Segment.Fence, nullptr));
    Segment.Pending = false;
  }

  // A segment of at least Bytes that the server no longer reads; null when shared memory
  // cannot be had (presents then go through the socket from now on).
  TSegment* Take(size_t Bytes) {
    TSegment& segment = Segments[Next];
    Next = (Next + 1) % Segments.size();
    Wait(segment);
    if (segment.Size >= Bytes) return &segment;
    Release(segment);
    // Rounds up to 64 KiB, so a slightly larger rectangle often fits the same segment: 200 × 200
    // pixels need 160000 bytes and get 196608.
    const size_t size = (Bytes + 0xFFFF) & ~static_cast<size_t>(0xFFFF);
    const int fd = memfd_create("ternion-present", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
      if (fd >= 0) close(fd);
      return Disable("no shared memory file");
    }
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
      close(fd);
      return Disable("the shared memory cannot be mapped");
    }
    segment.Id = xcb_generate_id(Connection);
    // Memory and size are recorded before the attach, so that Release can unmap them if the server
    // refuses.
    segment.Memory = static_cast<uint8_t*>(memory);
    segment.Size = size;
    // xcb closes the descriptor once sent; the mapping stays.
    if (TReply<xcb_generic_error_t>(
            xcb_request_check(Connection, xcb_shm_attach_fd_checked(Connection, segment.Id, fd, 1)))) {
      // The server knows no such segment, so Release must only unmap and not detach.
      segment.Id = 0;
      Release(segment);
      return Disable("the server refused the shared memory");
    }
    return &segment;
  }

  // Returns null so that Take can end with it; Present then stops trying shared memory.
  TSegment* Disable(const char* Why) {
    OutputDebugStringA((std::string("X11: presenting through the socket: ") + Why).c_str());
    Shm = false;
    return nullptr;
  }

  void PutThroughSocket(uint32_t Window, xcb_gcontext_t Context, uint8_t Depth, const uint32_t* Pixels, int32_t Stride,
                        const RECT& Rect) {
    const auto width = static_cast<uint32_t>(Rect.right - Rect.left);
    // Requests carry at most the server's maximum length (in 4-byte units) with their header.
    const uint32_t maximum = xcb_get_maximum_request_length(Connection) * 4 - 64;
    // At least one row per band, so the loop advances. With a limit of 262076 bytes, a row 1920
    // pixels wide takes 7680 bytes and a band holds 34 rows.
    const auto rowsPerBand = std::max<uint32_t>(1, maximum / (width * 4));
    for (int32_t top = Rect.top; top < Rect.bottom; top += static_cast<int32_t>(rowsPerBand)) {
      const RECT band{Rect.left, top, Rect.right,
                      std::min<int32_t>(Rect.bottom, top + static_cast<int32_t>(rowsPerBand))};
      const auto rows = static_cast<uint32_t>(band.bottom - band.top);
      // The buffer can be refilled for the next band because xcb is done with the caller's data
      // when the request call returns.
      Band.resize(static_cast<size_t>(width) * rows * 4);
      CopyRows(Band.data(), Pixels, Stride, band, Swap);
      xcb_put_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, Context, static_cast<uint16_t>(width),
                    static_cast<uint16_t>(rows), static_cast<int16_t>(band.left), static_cast<int16_t>(band.top), 0,
                    Depth, static_cast<uint32_t>(Band.size()), Band.data());
    }
  }
};

// The connection is borrowed and must outlive the presenter, whose destructor still sends requests
// on it.
TX11Presenter::TX11Presenter(const TX11Connection& Connection, bool SharedMemory) : FImpl(std::make_unique<Impl>()) {
  FImpl->Connection = Connection.Raw();
  FImpl->Root = Connection.Root();
  FImpl->Shm = SharedMemory && Connection.HasShm();
  const bool littleHost = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  const bool littleServer = xcb_get_setup(FImpl->Connection)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  FImpl->Swap = littleHost != littleServer;
}

// Segments go first, each after its fence, so the server has finished reading before the memory
// disappears.
TX11Presenter::~TX11Presenter() {
  for (TSegment& segment : FImpl->Segments) FImpl->Release(segment);
  for (xcb_gcontext_t context : FImpl->Contexts)
    if (context) xcb_free_gc(FImpl->Connection, context);
}

bool TX11Presenter::UsesSharedMemory() const { return FImpl->Shm; }

// Rect is in the coordinates of the pixels and of the window alike: what is taken at (left, top)
// lands at (left, top).
void TX11Presenter::Present(uint32_t Window, uint8_t Depth, const uint32_t* Pixels, int32_t Width, int32_t Height,
                            int32_t Stride, const RECT& Rect) {
  // Clipping keeps the copy inside the source image; a rectangle that ends up empty sends nothing.
  const RECT clip{std::max(Rect.left, 0), std::max(Rect.top, 0), std::min(Rect.right, Width),
                  std::min(Rect.bottom, Height)};
  if (!Pixels || clip.left >= clip.right || clip.top >= clip.bottom) return;
  Impl& impl = *FImpl;
  const xcb_gcontext_t context = impl.ContextFor(Window, Depth);
  const auto width = static_cast<uint16_t>(clip.right - clip.left);
  const auto height = static_cast<uint16_t>(clip.bottom - clip.top);
  if (impl.Shm) {
    if (TSegment* segment = impl.Take(static_cast<size_t>(width) * height * 4)) {
      CopyRows(segment->Memory, Pixels, Stride, clip, impl.Swap);
      // The segment holds only the packed rectangle, so its total size is the rectangle's and the
      // source starts at 0, 0. No completion event is requested; the fence below takes its place.
      xcb_shm_put_image(impl.Connection, Window, context, width, height, 0, 0, width, height,
                        static_cast<int16_t>(clip.left), static_cast<int16_t>(clip.top), Depth,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment->Id, 0);
      // Must follow the image request directly on the same connection, since its reply stands for
      // the end of that request. The reply is collected only when this segment's turn comes again,
      // so presenting does not wait here.
      segment->Fence = xcb_get_input_focus(impl.Connection);
      segment->Pending = true;
      xcb_flush(impl.Connection);
      return;
    }
  }
  impl.PutThroughSocket(Window, context, Depth, Pixels, Stride, clip);
  xcb_flush(impl.Connection);
}

}  // namespace os::x11
