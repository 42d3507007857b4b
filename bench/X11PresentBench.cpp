// Presenting an 800 × 600 back buffer to an X window through the X11 backend (shared
// memory) beside the plain way: one xcb_put_image of the same pixels. Both end with a
// round trip, so each iteration counts until the server has the pixels. The server is a
// private Xvfb started here.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "XServer.h"
#include "os/Backend.h"
#include "os/x11/X11Backend.h"

namespace {

// Sends the same pixels to one window over two connections to a private X server, the backend's
// and a bare xcb one. Both benchmarks share a single fixture, which starts the server, creates the
// window and opens both connections on first use. If setup stops early, each benchmark is skipped
// with the reason.
constexpr int Width = 800;
constexpr int Height = 600;

// Server is declared first and so destroyed last, after the destructor body has closed both
// connections to it.
struct TBench {
  x11test::TXServer Server;
  std::unique_ptr<os::TBackend> Backend;
  os::TNativeWindow Window = 0;
  xcb_connection_t* Bare = nullptr;
  xcb_gcontext_t Context = 0;
  std::vector<uint32_t> Pixels;

  TBench() : Pixels(static_cast<size_t>(Width) * Height) {
    // Scatters the colour bits while the top byte stays FF; pixel 1 becomes 0xFF9E3779.
    for (size_t i = 0; i < Pixels.size(); ++i) Pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    if (Server.Display().empty()) return;
    Backend = os::x11::CreateX11Backend(Server.Display().c_str());
    if (!Backend) return;
    os::TNativeWindowDesc desc;
    desc.Bounds = {0, 0, Width, Height};
    Window = Backend->CreateWindow(desc);
    Backend->Show(Window, true, false);
    // The window must exist on the server before the second connection names it, since requests on
    // different connections have no order between them.
    Backend->Flush();
    Bare = xcb_connect(Server.Display().c_str(), nullptr);
    Context = xcb_generate_id(Bare);
    xcb_create_gc(Bare, Context, Window, 0, nullptr);
  }
  ~TBench() {
    Backend.reset();
    if (Bare) xcb_disconnect(Bare);
  }
  bool Ready(benchmark::State& State) {
    // xcb_connect reports failure through an error state and not by a null pointer, hence the
    // separate check.
    if (Backend && Bare && !xcb_connection_has_error(Bare)) return true;
    State.SkipWithError(Server.Display().empty() ? Server.Why().c_str() : "no X connection");
    return false;
  }
};

TBench& Bench() {
  static TBench bench;
  return bench;
}

void BM_PresentThroughBackend(benchmark::State& State) {
  TBench& bench = Bench();
  if (!bench.Ready(State)) return;
  for (auto _ : State) {
    bench.Backend->Present(bench.Window, bench.Pixels.data(), Width, Height, Width * 4, {0, 0, Width, Height});
    bench.Backend->Flush();
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_PresentThroughBackend)->Unit(benchmark::kMicrosecond);

void BM_BarePutImage(benchmark::State& State) {
  TBench& bench = Bench();
  if (!bench.Ready(State)) return;
  for (auto _ : State) {
    xcb_put_image(bench.Bare, XCB_IMAGE_FORMAT_Z_PIXMAP, bench.Window, bench.Context, Width, Height, 0, 0, 0, 24,
                  Width * Height * 4, reinterpret_cast<const uint8_t*>(bench.Pixels.data()));
    // The server answers a connection's requests in order, so this reply shows that the image was
    // handled. The caller owns the reply and must free it.
    std::free(xcb_get_input_focus_reply(bench.Bare, xcb_get_input_focus(bench.Bare), nullptr));
  }
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * Width * Height * 4);
}
BENCHMARK(BM_BarePutImage)->Unit(benchmark::kMicrosecond);

}  // namespace
